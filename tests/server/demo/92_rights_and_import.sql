-- Rights that hold on every path, and data that is not typed twice:
--   the companies and contacts grids name their export rights, so the
--     export is offered (the grid's own "Export" button) and done only for
--     users who have them; novak, whose role denies exporting companies and
--     contacts, gets neither the button nor the export by any other way;
--   the import of companies updates a company found by its IČO instead of
--     inserting it a second time (firmy.xlsx and firmy.xls hold the same
--     five companies);
--   the calendar's "Vymazať" asks before it deletes the activity.
SET NAMES utf8mb4;

-- The companies grid: the export right in place of the stored export
-- button (the grid shows its own button to those who may export).
UPDATE sys_grids SET xml_def = REPLACE(REPLACE(xml_def,
  '<columnset rowid="id">', '<columnset rowid="id" exportAclRecordType="company">'),
  '<button icon="document-excel" action="SYS_EXPORT">Export</button>', '')
  WHERE id = 'G7000000-0000-4000-8000-000000000001';
UPDATE sys_grids SET xml_def = REPLACE(xml_def,
  '<columnset rowid="id">', '<columnset rowid="id" exportAclRecordType="contact">')
  WHERE id = 'G7000000-0000-4000-8000-000000000003';

UPDATE sys_actions SET script =
'var
  d: TXLSImportDialog;

procedure ImportRows(Sender: TObject);
var
  i, added, updated: Integer;
  name, ico, id, status: String;
begin
  added := 0;
  updated := 0;
  for i := 0 to d.Rows do
  begin
    name := Trim(d.CellsByName[i, ''name'']);
    ico := Trim(d.CellsByName[i, ''ico'']);
    if name = '''' then
      d.ResultList.Add(''Riadok '' + IntToStr(i + 2) + '': chýba názov'')
    else
    begin
      // A company already known by its IČO is brought up to date, not added again.
      id := '''';
      if ico <> '''' then
        id := SQL(''SELECT id FROM crm_company WHERE ico = "'' + SafeString(ico) + ''" ORDER BY created_date LIMIT 1'');
      if id <> '''' then
        status := ExecSQL(''UPDATE crm_company SET name = "'' + SafeString(name) + ''", city = "'' +
          SafeString(d.CellsByName[i, ''city'']) + ''", email = "'' + SafeString(d.CellsByName[i, ''email'']) +
          ''", phone = "'' + SafeString(d.CellsByName[i, ''phone'']) + ''" WHERE id = "'' + SafeString(id) + ''"'')
      else
        status := ExecSQL(''INSERT INTO crm_company (id, name, city, ico, email, phone, created_date) VALUES ("'' +
          NewGUID + ''", "'' + SafeString(name) + ''", "'' + SafeString(d.CellsByName[i, ''city'']) + ''", "'' +
          SafeString(ico) + ''", "'' + SafeString(d.CellsByName[i, ''email'']) + ''", "'' +
          SafeString(d.CellsByName[i, ''phone'']) + ''", NOW())'');
      if status <> ''OK'' then
        d.ResultList.Add(name + '': '' + status)
      else if id <> '''' then
        updated := updated + 1
      else
        added := added + 1;
    end;
  end;
  d.ResultList.Add(''Importované firmy: '' + IntToStr(added));
  if updated > 0 then
    d.ResultList.Add(''Aktualizované firmy: '' + IntToStr(updated));
end;

procedure ImportDone(Sender: TObject);
begin
  crm.Refresh;
end;

begin
  d := TXLSImportDialog.Create(''Import firiem'');
  try
    d.AddColumnWithName(''Názov firmy'', ''name'');
    d.AddColumnWithName(''Mesto'', ''city'');
    d.AddColumnWithName(''IČO'', ''ico'');
    d.AddColumnWithName(''E-mail'', ''email'');
    d.AddColumnWithName(''Telefón'', ''phone'');
    d.OnAction := @ImportRows;
    d.OnFinish := @ImportDone;
    d.Execute;
  finally
    d.Free;
  end;
end.'
WHERE name = 'COMPANY.IMPORT';

UPDATE sys_actions SET script =
'begin
  if crm.ID = '''' then Exit;
  if not MessageDlg(''Naozaj vymazať aktivitu?'') then Exit;
  if ExecSQL(''DELETE FROM crm_activity WHERE id = "'' + SafeString(crm.ID) + ''"'') <> ''OK'' then
    ShowMessage(''Aktivitu sa nepodarilo vymazať'');
end.'
WHERE name = 'Activity.Delete';

-- The new texts in Czech and English.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Nemáte oprávnenie na export záznamov', 'Nemáte oprávnění k exportu záznamů'),
  (5, 'Nemáte oprávnenie na export záznamov', 'You are not allowed to export these records'),
  (2, 'Nemáte oprávnenie pridať novú kartu', 'Nemáte oprávnění přidat novou kartu'),
  (5, 'Nemáte oprávnenie pridať novú kartu', 'You are not allowed to add a new record'),
  (2, 'Nemáte oprávnenie uložiť kartu', 'Nemáte oprávnění uložit kartu'),
  (5, 'Nemáte oprávnenie uložiť kartu', 'You are not allowed to save this record'),
  (2, 'Nemáte oprávnenie na túto akciu', 'Nemáte oprávnění k této akci'),
  (5, 'Nemáte oprávnenie na túto akciu', 'You are not allowed to do this'),
  (2, 'Záznam je uzamknutý', 'Záznam je uzamčený'),
  (5, 'Záznam je uzamknutý', 'The record is locked'),
  (2, 'Záznam je uzamknutý, zmeny nie je možné uložiť', 'Záznam je uzamčený, změny nelze uložit'),
  (5, 'Záznam je uzamknutý, zmeny nie je možné uložiť', 'The record is locked, changes cannot be saved'),
  (2, 'Naozaj vymazať aktivitu?', 'Opravdu smazat aktivitu?'),
  (5, 'Naozaj vymazať aktivitu?', 'Delete the activity?');
