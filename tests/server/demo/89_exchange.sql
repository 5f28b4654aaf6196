-- Data exchange in the demo:
--   the companies grid: "Import" runs COMPANY.IMPORT, which imports a
--     spreadsheet (demo/exchange/firmy.xlsx or firmy.xls) row by row;
--   the products grid: "Obrázky" and "Dokumenty" upload files to the server
--     (PRODUCT.UPLOADIMAGES, PRODUCT.UPLOADDOCS); "Sync na web" and
--     "Sync z webu" synchronise the cache folder "web" with the FTP server
--     (SYNC.TOWEB, SYNC.FROMWEB), whose address the demo script writes into
--     api_settings once the FTP server runs.
-- The build announcement: user kovacova is told of a newer build (the
-- settings "<name>@<login>" override the database-wide ones for one user).
SET NAMES utf8mb4;

INSERT INTO api_settings (name, value) VALUES
  ('app_latest_version@kovacova', '999'),
  ('app_latest_guid@kovacova', '5B1C0D3E-7A2F-4E6B-9C8D-0123456789AB');

INSERT INTO sys_actions (id, name, script) VALUES
('A8900000-0000-4000-8000-000000000001', 'COMPANY.IMPORT',
'var
  d: TXLSImportDialog;

procedure ImportRows(Sender: TObject);
var
  i, added: Integer;
  name, status: String;
begin
  added := 0;
  for i := 0 to d.Rows do
  begin
    name := Trim(d.CellsByName[i, ''name'']);
    if name = '''' then
      d.ResultList.Add(''Riadok '' + IntToStr(i + 2) + '': chýba názov'')
    else
    begin
      status := ExecSQL(''INSERT INTO crm_company (id, name, city, ico, email, phone, created_date) VALUES ("'' +
        NewGUID + ''", "'' + SafeString(name) + ''", "'' + SafeString(d.CellsByName[i, ''city'']) + ''", "'' +
        SafeString(d.CellsByName[i, ''ico'']) + ''", "'' + SafeString(d.CellsByName[i, ''email'']) + ''", "'' +
        SafeString(d.CellsByName[i, ''phone'']) + ''", NOW())'');
      if status = ''OK'' then
        added := added + 1
      else
        d.ResultList.Add(name + '': '' + status);
    end;
  end;
  d.ResultList.Add(''Importované firmy: '' + IntToStr(added));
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
end.'),
('A8900000-0000-4000-8000-000000000002', 'PRODUCT.UPLOADIMAGES', 'begin UploadProductImage; end.'),
('A8900000-0000-4000-8000-000000000003', 'PRODUCT.UPLOADDOCS', 'begin UploadProductDocument; end.'),
('A8900000-0000-4000-8000-000000000004', 'SYNC.TOWEB', 'begin UploadFTPDirectory(''web'', True); end.'),
('A8900000-0000-4000-8000-000000000005', 'SYNC.FROMWEB', 'begin DownloadFTPDirectory(''web'', True); end.');

UPDATE sys_grids SET xml_def = REPLACE(xml_def,
  '<button icon="document-excel" action="SYS_EXPORT">Export</button>',
  '<button icon="document-excel" action="SYS_EXPORT">Export</button><button icon="upload" action="COMPANY.IMPORT">Import</button>')
  WHERE id = 'G7000000-0000-4000-8000-000000000001';

UPDATE sys_grids SET xml_def = REPLACE(xml_def,
  '<button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons>',
  '<button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button><button icon="image" action="PRODUCT.UPLOADIMAGES">Obrázky</button><button icon="upload" action="PRODUCT.UPLOADDOCS">Dokumenty</button><button icon="upload" action="SYNC.TOWEB">Sync na web</button><button icon="download" action="SYNC.FROMWEB">Sync z webu</button></buttons>')
  WHERE id = 'G7000000-0000-4000-8000-000000000004';
