-- The dashboard "default" (2 x 2 cells): the companies at the top left, the
-- tasks down the whole right column, the products below the companies and
-- the users, which only the administrator may see, in a third row (novak
-- does not get it). The advanced filter of the companies grid: a section
-- with a name, a creation date (from) and a status picklist, and a group
-- section joining the contacts by surname and position. The companies
-- grid's query names its columns by table so that the joined contacts
-- leave no column ambiguous, and lists each company once.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS sys_dashboard (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  XML MEDIUMTEXT NULL,
  UNIQUE KEY (name)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO sys_dashboard (name, XML) VALUES
  ('default',
   '<dashboard columns="2" rows="2">
  <grid name="company"/>
  <grid name="task" col="1" row="0" rowspan="2"/>
  <grid name="product"/>
  <grid name="user_admin"/>
</dashboard>');

UPDATE sys_grids SET
  sql_def = 'SELECT DISTINCT crm_company.id, crm_company.name, crm_company.city, crm_company.ico, crm_company.phone, crm_company.email FROM crm_company\n[%crm_where%]\nORDER BY name',
  xml_def = REPLACE(xml_def, '<filter field="name"></filter>', '<filter field="crm_company.name"></filter>'),
  XML_filter = '<section title="Firma"/>
<edit field="crm_company.city" title="Mesto" labelSpace="10"/>
<date field="crm_company.created_date" operator="greaterequal" title="Založená od" labelSpace="10"/>
<picklist field="crm_company.status_id" list="company_status" title="Stav" labelSpace="10"/>
<groupSection title="Kontaktné osoby" table="crm_contact" joinRule="table.company_id = crm_company.id" operator="V">
<edit field="surname" title="Priezvisko" labelSpace="10"/>
<edit field="position" title="Pozícia" labelSpace="10"/>
</groupSection>'
  WHERE id = 'G7000000-0000-4000-8000-000000000001';
