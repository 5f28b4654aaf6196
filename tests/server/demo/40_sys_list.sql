-- Lookup lists: one row of sys_list per list, each with its own SELECT. The
-- values of the small lists live in crm_list_value; countries in crm_country.
SET NAMES utf8mb4;

CREATE TABLE sys_list (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name_id VARCHAR(100) NOT NULL,
  select_sql TEXT NOT NULL,
  id_field VARCHAR(100) NOT NULL,
  view_field VARCHAR(100) NOT NULL,
  description VARCHAR(200) NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_list_value (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  list_name VARCHAR(100) NOT NULL,
  value VARCHAR(200) NOT NULL,
  description VARCHAR(200) NULL,
  color VARCHAR(7) NULL,
  sort INT NOT NULL DEFAULT 0,
  KEY (list_name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_country (
  id VARCHAR(2) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_list_value (id, list_name, value, description, color, sort) VALUES
  ('CS1', 'company_status', 'Potenciálny zákazník', 'Zatiaľ bez objednávky', '#808080', 1),
  ('CS2', 'company_status', 'Zákazník', 'Aspoň jedna objednávka', '#008000', 2),
  ('CS3', 'company_status', 'Kľúčový zákazník', 'Obrat nad 50 000 €', '#037EEA', 3),
  ('CS4', 'company_status', 'Bývalý zákazník', 'Bez objednávky dva roky', '#C00000', 4),
  ('AT1', 'activity_type', 'Stretnutie', 'Osobné stretnutie', '#037EEA', 1),
  ('AT2', 'activity_type', 'Telefonát', 'Hovor so zákazníkom', '#008000', 2),
  ('AT3', 'activity_type', 'Úloha', 'Interná úloha', '#FF8000', 3),
  ('AT4', 'activity_type', 'Udalosť', 'Veľtrh, školenie a podobne', '#800080', 4),
  ('AS1', 'activity_status', 'Plánovaná', NULL, '#037EEA', 1),
  ('AS2', 'activity_status', 'Prebieha', NULL, '#FF8000', 2),
  ('AS3', 'activity_status', 'Ukončená', NULL, '#008000', 3),
  ('AS4', 'activity_status', 'Zrušená', NULL, '#808080', 4);

INSERT INTO crm_country (id, name) VALUES
  ('SK', 'Slovensko'), ('CZ', 'Česko'), ('AT', 'Rakúsko'), ('HU', 'Maďarsko'),
  ('PL', 'Poľsko'), ('DE', 'Nemecko'), ('UA', 'Ukrajina');

INSERT INTO sys_list (name_id, select_sql, id_field, view_field, description) VALUES
  ('company_status', 'SELECT id, value, description, color FROM crm_list_value WHERE list_name = "company_status" ORDER BY sort', 'id', 'value', 'Stav firmy'),
  ('activity_type', 'SELECT id, value, description, color FROM crm_list_value WHERE list_name = "activity_type" ORDER BY sort', 'id', 'value', 'Typ aktivity'),
  ('activity_status', 'SELECT id, value, description, color FROM crm_list_value WHERE list_name = "activity_status" ORDER BY sort', 'id', 'value', 'Stav aktivity'),
  ('country', 'SELECT id, name FROM crm_country ORDER BY name', 'id', 'name', 'Krajiny'),
  ('user', 'SELECT id, full_name FROM crm_user WHERE is_group = 0 AND is_active = 1 ORDER BY full_name', 'id', 'full_name', 'Používatelia'),
  ('my_groups', 'SELECT g.id, g.full_name FROM crm_user g INNER JOIN crm_user_groups ug ON ug.group_id = g.id WHERE ug.user_id = "%crm_user_id%" ORDER BY g.full_name', 'id', 'full_name', 'Moje skupiny');
