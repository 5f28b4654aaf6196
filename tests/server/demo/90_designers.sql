-- Tags, product parameters, a mass mailing, grid rights and stored actions
-- for the designers and the link-row dialogs.
SET NAMES utf8mb4;

-- ---- Lookup values that group tags ------------------------------------------
-- The calendar's lookup values share this table: one shape for both.
CREATE TABLE IF NOT EXISTS crm_list (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  list_name VARCHAR(100) NOT NULL DEFAULT '',
  value VARCHAR(200) NOT NULL DEFAULT '',
  color VARCHAR(7) NULL,
  icon VARCHAR(100) NULL,
  order_id INT NOT NULL DEFAULT 0,
  KEY (list_name)
) DEFAULT CHARSET=utf8mb4;
ALTER TABLE crm_list ADD COLUMN IF NOT EXISTS order_id INT NOT NULL DEFAULT 0;

INSERT INTO crm_list (id, value, order_id) VALUES
  (9001, 'Segment', 1),
  (9002, 'Záujem', 2),
  (9003, 'segment', 3);   -- same group as 'Segment' when compared upper-cased

-- ---- Tags and their links to companies and contacts ------------------------
CREATE TABLE IF NOT EXISTS crm_tag (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  description VARCHAR(200) NULL,
  group_id INT NULL,
  order_id INT NOT NULL DEFAULT 0
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_tag (id, name, description, group_id, order_id) VALUES
  (1, 'Kľúčový zákazník', 'VIP', 9001, 1),
  (2, 'Malý odberateľ', NULL, 9001, 2),
  (3, 'Veľkoobchod', '', 9003, 3),
  (4, 'Kancelárske potreby', NULL, 9002, 1),
  (5, 'Nábytok', NULL, 9002, 2),
  (6, 'Servis', 'zmluva', 9002, 3),
  (7, 'Bez skupiny', NULL, NULL, 1);

CREATE TABLE IF NOT EXISTS crm_tag_link (
  parent_id VARCHAR(36) NOT NULL,
  tag_id INT NOT NULL,
  PRIMARY KEY (parent_id, tag_id)
) DEFAULT CHARSET=utf8mb4;

-- Companies 1-6 and contacts 1-12 carry tags.
INSERT INTO crm_tag_link (parent_id, tag_id)
SELECT CONCAT('C0000000-0000-4000-8000-', LPAD(n, 12, '0')), 1 + (n % 3)
FROM (SELECT 1 n UNION SELECT 2 UNION SELECT 3 UNION SELECT 4 UNION SELECT 5 UNION SELECT 6) s;
INSERT INTO crm_tag_link (parent_id, tag_id)
SELECT id, 4 FROM crm_contact WHERE id <= 'B0000000-0000-4000-8000-000000000012';
INSERT INTO crm_tag_link (parent_id, tag_id)
SELECT id, 6 FROM crm_contact WHERE id <= 'B0000000-0000-4000-8000-000000000006';

-- ---- Mass mailing -----------------------------------------------------------
CREATE TABLE IF NOT EXISTS crm_email_contact (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(200) NULL,
  email VARCHAR(100) NULL
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_email_contact (id, name, email)
SELECT id, CONCAT(name, ' ', surname), email FROM crm_contact;

CREATE TABLE IF NOT EXISTS crm_mass_mail (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(200) NOT NULL
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_mass_mail (id, name) VALUES
  ('M9000000-0000-4000-8000-000000000001', 'Jarná ponuka kancelárskych potrieb');

CREATE TABLE IF NOT EXISTS crm_mass_mail_email (
  email_contact_id VARCHAR(36) NOT NULL,
  mass_mail_id VARCHAR(36) NOT NULL,
  email VARCHAR(100) NULL,
  PRIMARY KEY (email_contact_id, mass_mail_id)
) DEFAULT CHARSET=utf8mb4;

-- ---- Product types and parameters -------------------------------------------
CREATE TABLE IF NOT EXISTS crm_product_type (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL
) DEFAULT CHARSET=utf8mb4;

ALTER TABLE crm_product ADD COLUMN IF NOT EXISTS type_id VARCHAR(36) NULL;

INSERT INTO crm_product_type (id, name) VALUES ('PT01', 'Nábytok'), ('PT02', 'Spotrebný materiál');
UPDATE crm_product SET type_id = 'PT01' WHERE code = 'STO-40';
UPDATE crm_product SET type_id = 'PT02' WHERE code IN ('KAN-01', 'TON-12');

CREATE TABLE IF NOT EXISTS crm_product_parameter_group (
  id INT NOT NULL PRIMARY KEY,
  product_type_id VARCHAR(36) NOT NULL
) DEFAULT CHARSET=utf8mb4;
CREATE TABLE IF NOT EXISTS crm_product_parameter_group_description (
  id INT NOT NULL,
  language_id INT NOT NULL,
  name VARCHAR(100) NOT NULL,
  PRIMARY KEY (id, language_id)
) DEFAULT CHARSET=utf8mb4;
CREATE TABLE IF NOT EXISTS crm_product_parameter (
  id INT NOT NULL PRIMARY KEY,
  group_id INT NOT NULL
) DEFAULT CHARSET=utf8mb4;
CREATE TABLE IF NOT EXISTS crm_product_parameter_description (
  id INT NOT NULL,
  language_id INT NOT NULL,
  name VARCHAR(100) NOT NULL,
  PRIMARY KEY (id, language_id)
) DEFAULT CHARSET=utf8mb4;
CREATE TABLE IF NOT EXISTS crm_product_parameters (
  product_id VARCHAR(36) NOT NULL,
  parameter_id INT NOT NULL,
  PRIMARY KEY (product_id, parameter_id)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_product_parameter_group (id, product_type_id) VALUES (1, 'PT01'), (2, 'PT01'), (3, 'PT02');
INSERT INTO crm_product_parameter_group_description (id, language_id, name) VALUES
  (1, 1, 'Materiál'), (1, 2, 'Material'), (2, 1, 'Nastavenie'), (2, 2, 'Adjustment'), (3, 1, 'Balenie'), (3, 2, 'Packing');
INSERT INTO crm_product_parameter (id, group_id) VALUES (1, 1), (2, 1), (3, 1), (4, 2), (5, 2), (6, 3), (7, 3);
INSERT INTO crm_product_parameter_description (id, language_id, name) VALUES
  (1, 1, 'Koža'), (2, 1, 'Látka'), (3, 1, 'Sieťovina'), (4, 1, 'Výškovo nastaviteľná'), (5, 1, 'Hojdací mechanizmus'),
  (6, 1, 'Kartón'), (7, 1, 'Fólia'), (1, 2, 'Leather'), (4, 2, 'Height adjustable');
INSERT INTO crm_product_parameters (product_id, parameter_id) VALUES
  ('P7000000-0000-4000-8000-000000000003', 2), ('P7000000-0000-4000-8000-000000000003', 4);

-- ---- Grid rights --------------------------------------------------------------
-- The rights tree lists users and groups with their access: 0 none, 1 allow,
-- 2 full access. Rows written before access levels existed allow.
ALTER TABLE sys_acl
  ADD COLUMN IF NOT EXISTS id INT NOT NULL AUTO_INCREMENT UNIQUE,
  ADD COLUMN IF NOT EXISTS operation VARCHAR(50) NULL,
  ADD COLUMN IF NOT EXISTS access INT NOT NULL DEFAULT 1;

-- The group every user belongs to: the navigation grants a grid to everyone
-- through it, and the rights tree shows it so that a save keeps it.
INSERT IGNORE INTO crm_user (id, login_name, password, full_name, shortcut, is_admin, is_group, is_active) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'vsetci', '', 'Všetci', 'ALL', 0, 1, 1);

-- Full access for the administrator on the company grid, kept through saves.
INSERT IGNORE INTO sys_acl (user_id, guid, operation, access) VALUES
  ('A0000000-0000-4000-8000-000000000001', 'G7000000-0000-4000-8000-000000000001', 'grid_assigned_user', 2);

-- ---- Stored actions that ask with the list-selection dialog --------------------
INSERT INTO sys_actions (id, name, script) VALUES
('A9000000-0000-4000-8000-000000000001', 'DEMO.SELECTDIALOG',
'var
  d: TSelectDialog;
begin
  d := TSelectDialog.Create(nil);
  d.SetCaption(''Export'').SetTitle(''Formát exportu'').SetHelp(''Vyberte formát, do ktorého sa záznamy vyexportujú.'');
  d.Add(''PDF'', ''na tlač'').Add(''XLSX'', ''na ďalšie spracovanie'').Add(''CSV'', ''pre iné programy'');
  if d.ShowModal = mrOk then
    ShowMessage(''Vybrali ste položku '' + IntToStr(d.ListIndex + 1));
  d.Free;
end.'),
('A9000000-0000-4000-8000-000000000002', 'DEMO.RUNSELECTDIALOG',
'var
  list: TStringList;
  i: Integer;
begin
  list := TStringList.Create;
  list.Add(''Nízka|odpoveď do týždňa'');
  list.Add(''Stredná|odpoveď do dvoch dní'');
  list.Add(''Vysoká|odpoveď v ten istý deň'');
  if crm.RunSelectDialog(''Priorita'', ''Vyberte prioritu požiadavky.'', list, i) then
    ShowMessage(''Priorita: '' + list[i]);
  list.Free;
end.'),
('A9000000-0000-4000-8000-000000000003', 'DEMO.MASSMAILTAGS',
'begin
  crm.MassMailAddContactsByTags(''M9000000-0000-4000-8000-000000000001'');
end.');

-- The grid designer's system flag.
ALTER TABLE sys_grids ADD COLUMN IF NOT EXISTS is_system TINYINT NOT NULL DEFAULT 0;

-- Contacts carry tags too: their form shows the tags button.
UPDATE sys_forms SET form_xml = REPLACE(form_xml, '<form width="44" height="9" table="crm_contact"',
                                        '<form width="44" height="9" useTags="true" table="crm_contact"')
WHERE name = 'crm_contact' AND form_xml NOT LIKE '%useTags%';
