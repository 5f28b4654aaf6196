-- Grid definitions that show what a data grid can do:
--   "Firmy – prehľad"          a third view of the companies (base type company):
--                              every column kind, row styles with both rule
--                              operators, a colour field, the sum row, a date and
--                              a picklist filter, a multi-line query with
--                              [%crm_where%] and ORDER BY, saved row order.
--   "Produkty podľa kategórií" a second view of the products with the category
--                              tree (three levels, nested sets), reordering.
--   "Aktivity"                 its own base type: buttons with a default,
--                              shortcuts and separators, a month calendar and a
--                              picklist filter, %crm_where% after a WHERE.
--   "Aktivity firmy"           a detail grid of a company (%crm_parent_id%) whose
--                              rows are grouped under caption rows (groupbyparent).
-- Every user sees them (sys_acl: the all-users principal).
SET NAMES utf8mb4;

ALTER TABLE crm_company
  ADD COLUMN IF NOT EXISTS status_id VARCHAR(36) NULL,
  ADD COLUMN IF NOT EXISTS discount INT NULL,
  ADD COLUMN IF NOT EXISTS order_id INT NOT NULL DEFAULT 0;

UPDATE crm_company
  SET status_id = ELT(1 + CRC32(id) % 4, 'CS1', 'CS2', 'CS3', 'CS4'),
      discount = CRC32(CONCAT('d', id)) % 120;

CREATE TABLE IF NOT EXISTS crm_product_category (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  parent_id VARCHAR(36) NULL,
  name VARCHAR(200) NOT NULL DEFAULT '',
  lft INT NOT NULL DEFAULT 0,
  rgt INT NOT NULL DEFAULT 0
) DEFAULT CHARSET=utf8mb4;

ALTER TABLE crm_product
  ADD COLUMN IF NOT EXISTS category_id VARCHAR(36) NULL,
  ADD COLUMN IF NOT EXISTS image VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS order_id INT NOT NULL DEFAULT 0;

ALTER TABLE crm_activity
  ADD COLUMN IF NOT EXISTS parent_id VARCHAR(36) NULL,
  ADD COLUMN IF NOT EXISTS order_id INT NOT NULL DEFAULT 0;

-- Categories as nested sets, three levels deep (the tree numbers them from 2).
INSERT INTO crm_product_category (id, parent_id, name, lft, rgt) VALUES
  ('K1',   NULL,  'Kancelária',  2, 13),
  ('K11',  'K1',  'Papier',      3, 4),
  ('K12',  'K1',  'Nábytok',     5, 10),
  ('K121', 'K12', 'Stoličky',    6, 7),
  ('K122', 'K12', 'Stoly',       8, 9),
  ('K13',  'K1',  'Tonery',     11, 12),
  ('K2',   NULL,  'Služby',     14, 17),
  ('K21',  'K2',  'Servis',     15, 16),
  ('K3',   NULL,  'Elektronika', 18, 21),
  ('K31',  'K3',  'Monitory',   19, 20);

UPDATE crm_product SET category_id = 'K11' WHERE code = 'KAN-01';
UPDATE crm_product SET category_id = 'K13' WHERE code = 'TON-12';
UPDATE crm_product SET category_id = 'K121' WHERE code = 'STO-40';
UPDATE crm_product SET category_id = 'K21' WHERE code = 'SER-01';
UPDATE crm_product SET category_id = 'K31' WHERE code = 'MON-24';

INSERT IGNORE INTO crm_product (id, code, name, unit, price, vat, is_active, category_id, order_id) VALUES
  ('P7500000-0000-4000-8000-000000000001', 'KAN-02', 'Kancelársky papier A3', 'bal', 8.9000, 20, 1, 'K11', 1),
  ('P7500000-0000-4000-8000-000000000002', 'KAN-03', 'Blok A5 linajkový', 'ks', 1.2000, 20, 1, 'K11', 2),
  ('P7500000-0000-4000-8000-000000000003', 'STO-41', 'Stolička konferenčná', 'ks', 59.0000, 20, 1, 'K121', 3),
  ('P7500000-0000-4000-8000-000000000004', 'STL-10', 'Stôl písací 160 cm', 'ks', 249.0000, 20, 1, 'K122', 4),
  ('P7500000-0000-4000-8000-000000000005', 'STL-11', 'Stôl rokovací oválny', 'ks', 499.0000, 20, 1, 'K122', 5),
  ('P7500000-0000-4000-8000-000000000006', 'TON-26', 'Toner HP 26X', 'ks', 89.9000, 20, 1, 'K13', 6),
  ('P7500000-0000-4000-8000-000000000007', 'SER-02', 'Inštalácia na mieste', 'hod', 45.0000, 20, 1, 'K21', 7),
  ('P7500000-0000-4000-8000-000000000008', 'MON-27', 'Monitor 27" QHD', 'ks', 289.0000, 20, 1, 'K31', 8),
  ('P7500000-0000-4000-8000-000000000009', 'MON-32', 'Monitor 32" 4K "Pro"', 'ks', 549.0000, 20, 1, 'K31', 9);

-- Activities of the first companies: meetings, calls and tasks.
INSERT IGNORE INTO crm_activity (id, type_id, subject, company_id, user_id, date_from, date_to, is_done)
SELECT CONCAT('T7500000-0000-4000-8000-', LPAD(seq, 12, '0')),
       ELT(1 + seq % 3, 'meeting', 'call', 'task'),
       CONCAT(ELT(1 + seq % 3, 'Stretnutie: ', 'Telefonát: ', 'Úloha: '),
              ELT(1 + seq % 5, 'ponuka', 'reklamácia', 'zmluva', 'servis', 'faktúra')),
       CONCAT('C0000000-0000-4000-8000-', LPAD(1 + seq % 12, 12, '0')),
       ELT(1 + seq % 2, 'A0000000-0000-4000-8000-000000000002', 'A0000000-0000-4000-8000-000000000003'),
       TIMESTAMP('2026-12-01 08:00:00') + INTERVAL (seq * 7) HOUR,
       TIMESTAMP('2026-12-01 09:00:00') + INTERVAL (seq * 7) HOUR,
       seq % 4 = 0
FROM seq_1_to_60;

INSERT INTO sys_grids (id, parent_id, type_id, name, icon_id, xml_def, sql_def, XML_filter, order_id) VALUES
  ('G7500000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000001', 'company_overview', 'Firmy – prehľad', NULL,
   '<form>crm_company</form>
<columnset rowid="id" rowtype="company" colorfield="row_color" exportAclRecordType="company" showSummary="yes"
           allowreorder="yes" ordertable="crm_company" CombineOrder="yes">
  <column field="name" width="220" fontStyle="bold" sort="yes">Názov</column>
  <column field="city" width="120" align="fixed">Mesto</column>
  <column field="turnover" type="currency" width="110">Obrat</column>
  <column field="discount" type="percentage" width="100">Zľava</column>
  <column field="employees" width="90" align="right" color="#037EEA">Zamestnanci</column>
  <column field="is_active" type="check" width="60" align="center">Aktívna</column>
  <column field="status" type="framecolorvalue" width="160">Stav</column>
  <column field="status_tint" type="blendcolorvalue" width="160">Stav (podklad)</column>
  <column field="status_dot" type="colorvalue" width="60" iconField="status_icon">_</column>
  <column field="created_date" width="140" backcolor="#FFFBE6">Vytvorená</column>
  <column field="logo" type="picture" width="50">_</column>
</columnset>
<style name="inactive" fontStyle="italic strikeout" fontColor="#A0A0A0"><rule field="is_active" operator="=" value="0"/></style>
<style fontStyle="bold" fontSize="9">Kľúčoví<rule field="status_id" operator="=" value="CS3"/><rule field="is_active" operator="<>" value="0"/></style>
<filter field="c.name">
  <date field="c.created_date" operator=">=" label="Vytvorená od" width="10"/>
  <picklist field="c.status_id" list="company_status" label="Stav"/>
</filter>',
   'SELECT c.id, c.name, c.city, c.turnover, c.discount, c.employees, c.is_active,
s.value AS status, s.color AS status_color, s.value AS status_tint, s.color AS status_tint_color,
"" AS status_dot, s.color AS status_dot_color, "flag" AS status_icon,
c.created_date, NULL AS logo, c.status_id, IF(c.is_active = 0, "#C00000", "") AS row_color
FROM crm_company c
LEFT JOIN crm_list_value s ON s.id = c.status_id
[%crm_where%]
ORDER BY c.order_id, c.name', NULL, 12),

  ('G7500000-0000-4000-8000-000000000002', 'G7000000-0000-4000-8000-000000000004', 'product_tree', 'Produkty podľa kategórií', NULL,
   '<form>crm_product</form>
<columnset rowid="id" rowtype="product" allowreorder="yes" ordertable="crm_product">
  <column field="code" width="80" align="fixed">Kód</column>
  <column field="name" width="240">Názov</column>
  <column field="price" type="currency">Cena</column>
  <column field="image" type="picture" width="50">_</column>
  <column field="category" width="150">Kategória</column>
</columnset>
<tree showRoot="yes" rootCaption="Všetky kategórie">
  SELECT id, name, parent_id, lft, rgt
  FROM crm_product_category
  ORDER BY lft
</tree>
<filter field="p.name"></filter>',
   'SELECT p.id, p.code, p.name, p.price, p.image, k.name AS category, k.lft
FROM crm_product p
LEFT JOIN crm_product_category k ON k.id = p.category_id
[%crm_where%]
ORDER BY p.order_id, p.name', NULL, 31),

  ('G7500000-0000-4000-8000-000000000003', NULL, 'activity', 'Aktivity', 'calendar',
   '<form>crm_activity</form>
<columnset rowid="id" rowtypefield="row_type">
  <column field="subject" width="240">Predmet</column>
  <column field="type_name" type="framecolorvalue" width="110">Typ</column>
  <column field="company" width="200">Firma</column>
  <column field="date_from" width="140" sort="1">Začiatok</column>
  <column field="is_done" type="check" width="60" align="center">Hotovo</column>
</columnset>
<style fontColor="#008000"><rule field="is_done" operator="=" value="1"/></style>
<style fontStyle="bold"><rule field="is_done" operator="<>" value="1"/><rule field="type_id" value="meeting"/></style>
<buttons>
  <button icon="plus" action="SYS_NEW" shortcut="Ctrl+N">Nová</button>
  <button icon="pencil" action="sys_open" default="yes" shortcut="F2">Otvoriť</button>
  <separator/>
  <button icon="trash" action="SYS_DELETE" shortcut="Ctrl+Del"/>
  <separator/>
  <button action="Activity.Done">Hotovo</button>
</buttons>
<filter field="a.subject">
  <calendar type="month" field="a.date_from"/>
  <picklist field="a.user_id" list="user" label="Používateľ"/>
</filter>',
   'SELECT a.id, a.subject, t.value AS type_name, t.color AS type_name_color, c.name AS company,
a.date_from, a.is_done, a.type_id, "activity" AS row_type
FROM crm_activity a
LEFT JOIN crm_list_value t ON t.id = CASE a.type_id WHEN "meeting" THEN "AT1" WHEN "call" THEN "AT2" WHEN "task" THEN "AT3" ELSE "AT4" END
LEFT JOIN crm_company c ON c.id = a.company_id
WHERE 1 = 1 %crm_where%
ORDER BY a.date_from', NULL, 41),

  ('G7500000-0000-4000-8000-000000000004', NULL, 'company_activity', 'Aktivity firmy', 'calendar',
   '<columnset rowid="id" rowtype="activity" groupbyparent="yes" allowreorder="yes" ordertable="crm_activity" pagging="no">
  <column field="subject" width="260">Predmet</column>
  <column field="date_from" width="140">Začiatok</column>
  <column field="is_done" type="check" width="60">Hotovo</column>
</columnset>
<buttons><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons>',
   'SELECT CONCAT("TYPE-", x.type_id) AS id, NULL AS parent_id,
COALESCE(ELT(FIELD(x.type_id, "meeting", "call", "task"), "Stretnutia", "Telefonáty", "Úlohy"),
  (SELECT l.value FROM crm_list l WHERE l.id = x.type_id), x.type_id) AS sys_row_text,
"" AS subject, NULL AS date_from, NULL AS is_done, 0 AS o, x.type_id AS t
FROM (SELECT DISTINCT type_id FROM crm_activity WHERE company_id = "%crm_parent_id%") x
UNION ALL
SELECT a.id, CONCAT("TYPE-", a.type_id), "", a.subject, a.date_from, a.is_done, 1, a.type_id
FROM crm_activity a
WHERE a.company_id = "%crm_parent_id%"
ORDER BY o, t, date_from', NULL, 42);

INSERT INTO sys_acl (user_id, guid) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7500000-0000-4000-8000-000000000001'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7500000-0000-4000-8000-000000000002'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7500000-0000-4000-8000-000000000003'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7500000-0000-4000-8000-000000000004');
