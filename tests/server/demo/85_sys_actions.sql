-- Stored action scripts, run by grid buttons, form buttons and CallAction.
-- Names are upper case: the grid upper-cases a button's action name before
-- it looks the script up.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS sys_actions (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  script MEDIUMTEXT NULL,
  drag_source_type VARCHAR(50) NULL,
  drag_target_type VARCHAR(50) NULL,
  KEY (name)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO sys_actions (id, name, script) VALUES
-- Writes the names of a company's active contacts into its note.
('A0000000-0000-4000-8000-000000000001', 'COMPANY.CONTACTSTONOTE',
'var
  ds: TCrmDataSet;
  names, status: String;
  count: Integer;
begin
  names := '''';
  count := 0;
  ds := TCrmDataSet.Create;
  try
    ds.Query(''SELECT name, surname FROM crm_contact WHERE company_id = "'' + SafeString(crm.ID) +
      ''" AND is_active = 1 ORDER BY surname, name'');
    while ds.Step do
    begin
      if names <> '''' then names := names + '', '';
      names := names + ds.AsString(0) + '' '' + ds.AsStringByName(''surname'');
      count := count + 1;
    end;
  finally
    ds.Free;
  end;
  status := ExecSQL(''UPDATE crm_company SET note = "Kontakty ('' + IntToStr(count) +
    ''): '' + SafeString(names) + ''" WHERE id = "'' + SafeString(crm.ID) + ''"'');
  if status <> ''OK'' then
    ShowMessage(''Poznámku sa nepodarilo uložiť'');
end.'),
-- Marks every selected company inactive.
('A0000000-0000-4000-8000-000000000002', 'COMPANY.DEACTIVATE',
'var
  ids, id: String;
  count: Integer;
begin
  ids := crm.IDs;
  count := 0;
  while ids <> '''' do
  begin
    id := GetSQL(ids);
    if ExecSQL(''UPDATE crm_company SET is_active = 0 WHERE id = "'' + SafeString(id) + ''"'') = ''OK'' then
      count := count + 1;
  end;
  if count > 0 then crm.Refresh;
end.'),
-- Opens a new contact for the company the action was started from.
('A0000000-0000-4000-8000-000000000003', 'COMPANY.NEWCONTACT',
'var f: TCrmForm;
begin
  f := NewFormWithParent(''crm_contact'', crm.FormID);
  if f <> nil then
    f.SetValue(''city'', SQL(''SELECT city FROM crm_company WHERE id = "'' + SafeString(crm.FormID) + ''"''));
end.');
