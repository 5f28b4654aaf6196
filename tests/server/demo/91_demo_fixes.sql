-- Fixes of the demo's own data, found by trying it as a new user would:
-- a new company starts active (as the column's default says), and the
-- activity and task grids open their records in a stored form.
SET NAMES utf8mb4;

UPDATE sys_forms
   SET form_code = REPLACE(form_code, 'form.SetValue(''country'', ''Slovensko'');',
                           'form.SetValue(''country'', ''Slovensko'');\n  form.SetValue(''is_active'', ''x'');')
 WHERE name = 'crm_company';

INSERT INTO sys_forms (id, name, label, record_type, version, form_xml, form_code) VALUES
('F9100000-0000-4000-8000-000000000001', 'crm_activity', 'Aktivita', 'activity', 1,
'<form width="50" height="11" table="crm_activity" idfield="id"/>
<page label="Aktivita" icon="calendar">
  <section label="Aktivita" top="0" width="formwidth" height="7" resize="right" labelspace="10">
    <edit name="subject" field="subject" label="Predmet" left="11" top="1" width="36" required="true" isdefault="true"/>
    <lookup name="company_id" field="company_id" grid="company" recordtype="company" default="crm_parent_id" label="Firma" left="11" top="2" width="36"/>
    <picklist name="user_id" field="user_id" list="user" label="Používateľ" left="11" top="3" width="24" showempty="true"/>
    <date name="date_from" field="date_from" label="Začiatok" left="11" top="4" width="20"/>
    <date name="date_to" field="date_to" label="Koniec" left="11" top="5" width="20"/>
    <checkbox name="is_done" field="is_done" label="Hotovo" left="11" top="6" width="12"/>
  </section>
  <section label="Poznámka" top="7" width="formwidth" height="4" resize="full">
    <memo name="note" field="note" left="1" top="1" width="46" height="3" wordwrap="true"/>
  </section>
</page>',
'procedure UPDATECAPTION;
begin
  if form.GetValue(''subject'') <> '''' then
    form.Caption := ''Aktivita: '' + form.GetValue(''subject'')
  else
    form.Caption := ''Nová aktivita'';
end;');

-- The activity grid's rows name the form they open in (the row type is
-- taken as a form name), so they name the stored activity form.
UPDATE sys_grids SET sql_def = REPLACE(sql_def, '"activity" AS row_type', '"crm_activity" AS row_type')
 WHERE type_id = 'activity';

-- The calendar entry of the other users named the activity grid "task" as
-- its side grid; a row dropped from it would have become a meeting with the
-- activity's ID as its company. They get the grid of tasks to schedule,
-- whose drop moves the task.
UPDATE crm_user SET workplace_xml = REPLACE(workplace_xml, '<calendar grid="task"/>', '<calendar grid="tasks"/>');

-- The activities grid's "Hotovo" button runs the action "Activity.Done",
-- which was not stored: the button answered only that the function is not
-- allowed. It marks the selected activities done and shows the grid again.
INSERT INTO sys_actions (id, name, script) VALUES
('A9100000-0000-4000-8000-000000000001', 'Activity.Done',
'var
  ids, id: String;
begin
  ids := crm.IDs;
  while ids <> '''' do
  begin
    id := GetSQL(ids);
    if ExecSQL(''UPDATE crm_activity SET is_done = 1 WHERE id = "'' + SafeString(id) + ''"'') <> ''OK'' then
      ShowMessage(''Aktivitu sa nepodarilo označiť'');
  end;
  crm.Refresh;
end.');
