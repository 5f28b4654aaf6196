-- Reports ("sys_print"): the definitions behind the report window. Their
-- templates are the .fr3 files in reports/ beside this file; the demo
-- command installs them into the demo database's "Reports" folder and the
-- logo into the local cache folder ([ImagePath]).
--
--   company_list       every company: page header and footer ("Page 1 of N"),
--                      a summary sum of the turnover; no parameters.
--   company_card       one company (":id") with its contacts as a detail;
--                      the detail reads every active contact sorted by
--                      surname, not by its link column, on purpose; the
--                      logo comes from ImagePath.
--   activity_overview  the four parameter kinds (text, date, picklist,
--                      lookup) and the texts JSON (Title, Note).
--   no_template        a definition whose template file does not exist.
--
-- The grid "Tlačové zostavy" lists them with the run and design buttons;
-- the company form's button "Tlačiť kartu" previews the card of the open
-- company (action COMPANY.PRINTCARD).
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS sys_print (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  id_name VARCHAR(100) NOT NULL,
  name VARCHAR(200) NOT NULL DEFAULT '',
  filename VARCHAR(200) NULL,
  query_data MEDIUMTEXT NULL,
  parameters_data MEDIUMTEXT NULL,
  texts TEXT NULL,
  KEY (id_name)
) DEFAULT CHARSET=utf8mb4;

-- The picklist of activity kinds as the activities store them.
INSERT INTO sys_list (name_id, select_sql, id_field, view_field, description) VALUES
  ('report_activity_type',
   'SELECT "meeting" AS id, "Stretnutie" AS value UNION ALL SELECT "call", "Telefonát" UNION ALL SELECT "task", "Úloha"',
   'id', 'value', 'Druh aktivity (zostavy)');

INSERT INTO sys_print (id, id_name, name, filename, query_data, parameters_data, texts) VALUES
('R8600000-0000-4000-8000-000000000001', 'company_list', 'Zoznam firiem', 'company_list',
'<metadata><docTitle>Zoznam firiem</docTitle><docAuthor>CRM Borvik</docAuthor></metadata>
<query name="Company">SELECT name, city, ico, turnover
FROM crm_company
-- every company, active or not
ORDER BY name</query>', '', NULL),
('R8600000-0000-4000-8000-000000000002', 'company_card', 'Karta firmy', 'company_card',
'<query name="Company">SELECT id, name, street, zip, city, ico, dic, phone, email, turnover
FROM crm_company WHERE id = :id</query>
<query name="Contact" master="Company" linkedfields="company_id" masterfields="id"><![CDATA[
SELECT company_id, name, surname, position, phone, email
FROM crm_contact
WHERE is_active = 1 -- every contact: the link to the company picks its own
ORDER BY surname, name]]></query>', '', NULL),
('R8600000-0000-4000-8000-000000000003', 'activity_overview', 'Prehľad aktivít', 'activity_overview',
'<query name="Activity">SELECT a.subject, a.date_from, a.is_done, a.type_id,
  CASE a.type_id WHEN "meeting" THEN "Stretnutie" WHEN "call" THEN "Telefonát" ELSE "Úloha" END AS type_name,
  c.name AS company
FROM crm_activity a LEFT JOIN crm_company c ON c.id = a.company_id
WHERE (@subject = '''' OR a.subject LIKE ''%@subject%'')
  AND (@date_from = '''' OR a.date_from >= @date_from)
  AND (@type = '''' OR a.type_id = @type)
  AND (@company = '''' OR a.company_id = @company)
ORDER BY type_name, a.date_from</query>',
'<parameters>
  <parameter type="text" name="subject" label="Predmet obsahuje"/>
  <parameter type="date" name="date_from" label="Od dátumu"/>
  <parameter type="picklist" name="type" label="Druh" list="report_activity_type" showEmpty="true"/>
  <parameter type="lookup" name="company" label="Firma" grid="company" recordtype="company"/>
</parameters>',
'{"sk":[{"name":"Title","value":"Prehľad aktivít"},{"name":"Note","value":"Interný dokument – nešíriť, ''dôverné''"}]}'),
('R8600000-0000-4000-8000-000000000004', 'no_template', 'Zostava bez šablóny', 'no_such_template',
'<query name="Company">SELECT name FROM crm_company ORDER BY name</query>', '', NULL);

-- The grid of reports: run (default) and design.
INSERT INTO sys_grids (id, parent_id, type_id, name, icon_id, xml_def, sql_def, XML_filter, order_id) VALUES
  ('G8600000-0000-4000-8000-000000000001', NULL, 'report', 'Tlačové zostavy', 'printer',
   '<columnset rowid="id"><column field="name" width="260">Názov</column><column field="id_name" width="160">Identifikátor</column><column field="filename" width="160">Šablóna</column></columnset><buttons><button icon="printer" action="SYS_RUNREPORTING" default="yes">Spustiť</button><button icon="pencil" action="SYS_EDITREPORTING">Upraviť šablónu</button></buttons><filter field="name"></filter>',
   'SELECT id, name, id_name, filename FROM sys_print\n[%crm_where%]\nORDER BY name', NULL, 50);

INSERT INTO sys_acl (user_id, guid) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G8600000-0000-4000-8000-000000000001');

UPDATE crm_user SET workplace_xml = REPLACE(workplace_xml, '<grid>task</grid></section>',
                                            '<grid>task</grid><grid>report</grid></section>')
  WHERE workplace_xml LIKE '%<grid>task</grid></section>%';

-- The company form's print button and its action.
UPDATE sys_forms SET form_xml = REPLACE(form_xml, '<group label="Ďalšie" icon="gear"/>',
  '<button label="Tlačiť kartu" icon="printer" action="COMPANY.PRINTCARD" hint="Náhľad karty firmy"/>
  <group label="Ďalšie" icon="gear"/>')
  WHERE name = 'crm_company';

INSERT INTO sys_actions (id, name, script) VALUES
('A8600000-0000-4000-8000-000000000001', 'COMPANY.PRINTCARD',
'begin
  crm.PreviewReport(''company_card'', crm.ID);
end.');
