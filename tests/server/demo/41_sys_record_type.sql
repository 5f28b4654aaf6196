-- Record types: the key other definitions use (rights, form "crm_" + id), and
-- the text query that turns a record ID ("%value%") into its display text.
SET NAMES utf8mb4;

CREATE TABLE sys_record_type (
  id VARCHAR(100) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL DEFAULT '',
  name_plural VARCHAR(100) NOT NULL DEFAULT '',
  icon VARCHAR(100) NULL,
  default_form VARCHAR(100) NULL,
  default_print_form VARCHAR(100) NULL,
  locking TINYINT NOT NULL DEFAULT 0,
  query TEXT NULL,
  query_search TEXT NULL
) DEFAULT CHARSET=utf8mb4;

INSERT INTO sys_record_type (id, name, name_plural, icon, default_form, default_print_form, locking, query, query_search) VALUES
  ('activity', 'Aktivita', 'Aktivity', 'calendar', 'crm_activity', NULL, 0,
   'SELECT subject FROM crm_activity WHERE id = "%value%"',
   'SELECT id, subject AS name FROM crm_activity WHERE subject LIKE CONCAT("%", "%value%", "%") ORDER BY subject'),
  ('company', 'Firma', 'Firmy', 'building', 'crm_company', NULL, 1,
   'SELECT name FROM crm_company WHERE id = "%value%"',
   'SELECT id, name FROM crm_company WHERE name LIKE CONCAT("%", "%value%", "%") ORDER BY name'),
  ('contact', 'Kontakt', 'Kontakty', 'user', 'crm_contact', NULL, 0,
   'SELECT CONCAT(surname, " ", name) FROM crm_contact WHERE id = "%value%"',
   'SELECT id, CONCAT(surname, " ", name) AS name FROM crm_contact WHERE surname LIKE CONCAT("%", "%value%", "%") ORDER BY surname, name'),
  ('product', 'Produkt', 'Produkty', 'cube', 'crm_product', NULL, 0,
   'SELECT name FROM crm_product WHERE id = "%value%"',
   'SELECT id, name FROM crm_product WHERE name LIKE CONCAT("%", "%value%", "%") ORDER BY name'),
  ('user', 'Používateľ', 'Používatelia', 'user-circle', NULL, NULL, 0,
   'SELECT full_name FROM crm_user WHERE id = "%value%"',
   'SELECT id, full_name AS name FROM crm_user WHERE full_name LIKE CONCAT("%", "%value%", "%") AND is_group = 0 ORDER BY full_name');
