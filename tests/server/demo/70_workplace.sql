-- Navigation of the demo users: the grid definitions each user may see
-- (sys_grids rows made visible by sys_acl rows naming the user, one of the
-- user's groups or the all-users principal) and each user's workplace XML.
--
--   admin     sees every grid, the administration section included.
--   novak     (sales, group "Obchodníci") sees companies, contacts, products
--             and tasks; the administration grids and the turnover view of
--             companies are not his, so that section stays hidden for him.
--   kovacova  (service, also in "Obchodníci") sees what novak sees; her
--             workplace has no administration section; 3 decimal places.
-- novak's and admin's "Obľúbené" section is empty and so not shown.
--
-- The definition tables are created here unless an earlier file made them.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS sys_grids (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  parent_id VARCHAR(36) NULL,
  type_id VARCHAR(100) NOT NULL DEFAULT '',
  name VARCHAR(100) NOT NULL DEFAULT '',
  icon_id VARCHAR(100) NULL,
  xml_def MEDIUMTEXT NULL,
  sql_def MEDIUMTEXT NULL,
  XML_filter MEDIUMTEXT NULL,
  order_id INT NOT NULL DEFAULT 0
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_acl (
  user_id VARCHAR(36) NOT NULL,
  guid VARCHAR(36) NOT NULL,
  PRIMARY KEY (user_id, guid)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS crm_product (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  code VARCHAR(50) NULL,
  name VARCHAR(200) NOT NULL DEFAULT '',
  unit VARCHAR(20) NULL,
  price DECIMAL(15,4) NULL,
  vat INT NULL,
  is_active TINYINT NOT NULL DEFAULT 1
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS crm_activity (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  type_id VARCHAR(20) NOT NULL DEFAULT 'task',
  subject VARCHAR(200) NOT NULL DEFAULT '',
  company_id VARCHAR(36) NULL,
  user_id VARCHAR(36) NULL,
  date_from DATETIME NULL,
  date_to DATETIME NULL,
  is_done TINYINT NOT NULL DEFAULT 0,
  note TEXT NULL
) DEFAULT CHARSET=utf8mb4;

INSERT IGNORE INTO crm_product (id, code, name, unit, price, vat, is_active) VALUES
  ('P7000000-0000-4000-8000-000000000001', 'KAN-01', 'Kancelársky papier A4', 'bal', 4.2900, 20, 1),
  ('P7000000-0000-4000-8000-000000000002', 'TON-12', 'Toner HP 12A', 'ks', 58.5000, 20, 1),
  ('P7000000-0000-4000-8000-000000000003', 'STO-40', 'Stolička kancelárska Ergo', 'ks', 189.0000, 20, 1),
  ('P7000000-0000-4000-8000-000000000004', 'SER-01', 'Servisná hodina', 'hod', 35.0000, 20, 1),
  ('P7000000-0000-4000-8000-000000000005', 'MON-24', 'Monitor 24" Full HD', 'ks', 149.9000, 20, 0);

INSERT IGNORE INTO crm_activity (id, type_id, subject, company_id, user_id, date_from, date_to, is_done) VALUES
  ('T7000000-0000-4000-8000-000000000001', 'task', 'Poslať cenovú ponuku', NULL, 'A0000000-0000-4000-8000-000000000002', '2026-12-14 09:00:00', '2026-12-14 10:00:00', 0),
  ('T7000000-0000-4000-8000-000000000002', 'task', 'Zavolať ohľadom faktúry', NULL, 'A0000000-0000-4000-8000-000000000002', '2026-12-15 13:00:00', '2026-12-15 13:30:00', 0),
  ('T7000000-0000-4000-8000-000000000003', 'task', 'Servis tlačiarne', NULL, 'A0000000-0000-4000-8000-000000000003', '2026-12-16 08:00:00', '2026-12-16 11:00:00', 1);

-- Grid definitions. Two share the base type "company": the turnover view is a
-- second view of the company grid (it has the company grid as its base).
INSERT INTO sys_grids (id, parent_id, type_id, name, icon_id, xml_def, sql_def, XML_filter, order_id) VALUES
  ('G7000000-0000-4000-8000-000000000001', NULL, 'company', 'Firmy', 'building',
   '<form>crm_company</form><columnset rowid="id"><column field="name" width="240">Názov</column><column field="city" width="130">Mesto</column><column field="ico" width="90">IČO</column><column field="phone" width="120">Telefón</column><column field="email" width="200">E-mail</column></columnset><buttons><button icon="plus" action="SYS_NEW">Nový</button><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button><button icon="document-excel" action="SYS_EXPORT">Export</button></buttons><filter field="name"></filter>',
   'SELECT id, name, city, ico, phone, email FROM crm_company\n[%crm_where%]\nORDER BY name', NULL, 10),
  ('G7000000-0000-4000-8000-000000000002', 'G7000000-0000-4000-8000-000000000001', 'company_turnover', 'Firmy podľa obratu', NULL,
   '<form>crm_company</form><columnset rowid="id"><column field="name" width="240">Názov</column><column field="turnover" width="120" type="currency">Obrat</column><column field="employees" width="90" type="number">Zamestnanci</column></columnset><filter field="name"></filter>',
   'SELECT id, name, turnover, employees FROM crm_company\n[%crm_where%]\nORDER BY turnover DESC', NULL, 11),
  ('G7000000-0000-4000-8000-000000000003', NULL, 'contact', 'Kontakty', 'user',
   '<form>crm_contact</form><columnset rowid="id"><column field="surname" width="140">Priezvisko</column><column field="name" width="120">Meno</column><column field="position" width="140">Pozícia</column><column field="phone" width="120">Telefón</column><column field="email" width="200">E-mail</column></columnset><buttons><button icon="plus" action="SYS_NEW">Nový</button><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons><filter field="CONCAT_WS('' '', surname, name)"></filter>',
   'SELECT id, surname, name, position, phone, email FROM crm_contact\n[%crm_where%]\nORDER BY surname, name', NULL, 20),
  ('G7000000-0000-4000-8000-000000000004', NULL, 'product', 'Produkty', 'box',
   '<form>crm_product</form><columnset rowid="id"><column field="code" width="80">Kód</column><column field="name" width="260">Názov</column><column field="unit" width="60">MJ</column><column field="price" width="100" type="currency">Cena</column></columnset><buttons><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons><filter field="name"></filter>',
   'SELECT id, code, name, unit, price FROM crm_product\n[%crm_where%]\nORDER BY name', NULL, 30),
  ('G7000000-0000-4000-8000-000000000005', NULL, 'task', 'Úlohy', 'task',
   '<form>crm_activity</form><columnset rowid="id"><column field="subject" width="260">Predmet</column><column field="date_from" width="140" type="datetime">Začiatok</column><column field="is_done" width="70" type="check">Hotovo</column></columnset><buttons><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons><filter field="subject"></filter>',
   'SELECT id, subject, date_from, is_done FROM crm_activity WHERE type_id = "task" %crm_where%\nORDER BY date_from', NULL, 40),
  ('G7000000-0000-4000-8000-000000000006', NULL, 'user_admin', 'Používatelia', 'users',
   '<columnset rowid="id"><column field="login_name" width="120">Prihlasovacie meno</column><column field="full_name" width="200">Meno</column><column field="is_admin" width="80" type="check">Správca</column></columnset><filter field="full_name"></filter>',
   'SELECT id, login_name, full_name, is_admin FROM crm_user WHERE is_group = 0 %crm_where%\nORDER BY full_name', NULL, 90);

INSERT INTO sys_acl (user_id, guid) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7000000-0000-4000-8000-000000000001'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G7000000-0000-4000-8000-000000000003'),
  ('A0000000-0000-4000-8000-000000000010', 'G7000000-0000-4000-8000-000000000004'),
  ('A0000000-0000-4000-8000-000000000010', 'G7000000-0000-4000-8000-000000000005'),
  ('A0000000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000002'),
  ('A0000000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000004'),
  ('A0000000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000005'),
  ('A0000000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000006');

UPDATE crm_user SET workplace_xml =
  '<settings><decimalPlaces>2</decimalPlaces></settings><workplace><section label="Adresár" icon="\\uf2b9"><grid>company</grid><grid>contact</grid></section><section label="Obchod" icon="\\uf07a"><grid>product</grid><grid>task</grid></section><section label="Obľúbené" icon="\\uf005"></section><section label="Aktivity" icon="\\uf073"><grid>activity</grid><dashboard/><calendar grid="task"/></section><section label="Administrácia" icon="\\uf013"><grid>user_admin</grid><grid>sys_grids</grid><grid>sys_forms</grid></section></workplace>'
  WHERE login_name = 'admin';

UPDATE crm_user SET workplace_xml =
  '<settings><decimalPlaces>2</decimalPlaces></settings><workplace><section label="Adresár" icon="\\uf2b9"><grid>company</grid><grid>contact</grid></section><section label="Obchod" icon="\\uf07a"><grid>product</grid><grid>task</grid></section><section label="Obľúbené" icon="\\uf005"></section><section label="Aktivity" icon="\\uf073"><grid>activity</grid><dashboard/><calendar grid="task"/></section><section label="Administrácia" icon="\\uf013"><grid>user_admin</grid></section></workplace>'
  WHERE login_name = 'novak';

UPDATE crm_user SET workplace_xml =
  '<settings><decimalPlaces>3</decimalPlaces></settings><workplace><section label="Adresár" icon="\\uf2b9"><grid>company</grid><grid>contact</grid></section><section label="Obchod" icon="\\uf07a"><grid>product</grid><grid>task</grid></section><section label="Aktivity" icon="\\uf073"><calendar grid="task"/></section></workplace>'
  WHERE login_name = 'kovacova';
