-- Record forms: the stored form XML and form scripts of the company,
-- contact, product and note forms, one broken form, the grid pages that
-- record types add to their forms, the child grids those pages show, and
-- the action scripts of the forms' and grids' buttons.
--
--   crm_company  two pages of every field kind, a buttons block with a group,
--                a picklist with an onmodify script, a lookup with a default
--                parent and onlookup, a picture, a scroll box inside a
--                two-pane panel; script with every hook. Record type company
--                adds the pages "Kontakty" and "Poznámky".
--   crm_contact  the child of a company (its lookup defaults to the parent).
--   crm_product  name and URL per language (crm_product_lang).
--   crm_note     the simple layout (Ok / Zavrieť).
--   crm_broken   stops with "Can't place tab.".
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS sys_forms (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  label VARCHAR(200) NULL,
  record_type VARCHAR(100) NULL,
  form_xml MEDIUMTEXT NULL,
  form_code MEDIUMTEXT NULL,
  version INT NULL,
  is_system TINYINT NOT NULL DEFAULT 0,
  KEY (name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_record_type_grids (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  record_type_id VARCHAR(100) NOT NULL,
  grid_name VARCHAR(100) NOT NULL,
  label VARCHAR(200) NULL,
  group_name VARCHAR(200) NULL,
  order_id INT NOT NULL DEFAULT 0,
  created_date DATETIME NULL,
  KEY (record_type_id)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_actions (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  script MEDIUMTEXT NULL,
  drag_source_type VARCHAR(50) NULL,
  drag_target_type VARCHAR(50) NULL,
  KEY (name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS crm_note (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  company_id VARCHAR(36) NULL,
  subject VARCHAR(200) NOT NULL DEFAULT '',
  text TEXT NULL,
  created_date DATETIME NULL,
  KEY (company_id)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS crm_product_lang (
  product_id VARCHAR(36) NOT NULL,
  language_id INT NOT NULL,
  name VARCHAR(200) NULL,
  url VARCHAR(200) NULL,
  PRIMARY KEY (product_id, language_id)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_note (id, company_id, subject, text, created_date) VALUES
  ('N8000000-0000-4000-8000-000000000001', 'C0000000-0000-4000-8000-000000000001', 'Stretnutie s vedením',
   'Dohodnutá ročná zmluva, podpis v januári.', '2026-11-20 10:00:00'),
  ('N8000000-0000-4000-8000-000000000002', 'C0000000-0000-4000-8000-000000000001', 'Reklamácia',
   'Vyriešená výmenou tovaru.', '2026-12-01 14:30:00');

INSERT INTO crm_product_lang (product_id, language_id, name, url) VALUES
  ('P7000000-0000-4000-8000-000000000003', 1, 'Stolička kancelárska Ergo', 'stolicka-kancelarska-ergo'),
  ('P7000000-0000-4000-8000-000000000003', 2, 'Office chair Ergo', 'office-chair-ergo');

INSERT INTO sys_forms (id, name, label, record_type, version, form_xml, form_code) VALUES
('F8000000-0000-4000-8000-000000000001', 'crm_company', 'Firma', 'company', 3,
'<form width="60" height="14" table="crm_company" idfield="id" useTags="true"/>
<buttons>
  <button label="Označiť VIP" icon="star" action="company.markvip" hint="Označí firmu ako VIP"/>
  <group label="Ďalšie" icon="gear"/>
  <button label="Kontakty do poznámky" icon="note" action="COMPANY.CONTACTSTONOTE" hint="Zapíše kontakty do poznámky"/>
</buttons>
<page label="Základné údaje" group="Firma" icon="building">
  <section label="Firma" top="0" width="formwidth" height="8" resize="right" labelspace="12">
    <edit name="name" field="name" label="Názov" left="13" top="1" width="44" required="true" isdefault="true" resize="right"/>
    <edit name="ico" field="ico" label="IČO" left="13" top="2" width="14" recommended="true"/>
    <edit name="dic" field="dic" label="DIČ" left="40" top="2" width="17" labelspace="10"/>
    <picklist name="status_id" field="status_id" list="company_status" label="Stav" left="13" top="3" width="20" showempty="true" onmodify="StatusChanged"/>
    <lookup name="parent_id" field="parent_id" textfield="parent_name" writetype="both" grid="company" recordtype="company" default="crm_parent_id" onlookup="ParentPicked" label="Materská firma" left="13" top="4" width="44"/>
    <date name="founded" field="founded" label="Založená" left="13" top="5" width="14"/>
    <time name="call_time" field="call_time" label="Volať o" left="40" top="5" width="10" labelspace="10"/>
    <currency name="turnover" field="turnover" label="Obrat" left="13" top="6" width="14"/>
    <number name="employees" field="employees" label="Zamestnanci" left="40" top="6" width="10" labelspace="10"/>
    <checkbox name="is_vip" field="is_vip" label="VIP klient" left="13" top="7" width="12" fontStyle="bold"/>
    <checkbox name="is_active" field="is_active" label="Aktívna" left="27" top="7" width="12"/>
  </section>
  <section label="Adresa" top="8" width="formwidth" height="5" resize="right">
    <edit name="street" field="street" label="Ulica" left="13" top="1" width="44"/>
    <edit name="city" field="city" label="Mesto" left="13" top="2" width="24" onchange="CityChanged"/>
    <edit name="zip" field="zip" label="PSČ" left="47" top="2" width="10" labelspace="5"/>
    <edit name="country" field="country" label="Krajina" left="13" top="3" width="24"/>
    <edit name="c_work_city" field="c_work_city" visible="false"/>
  </section>
</page>
<page label="Kontakt a poznámka" group="Firma" icon="phone">
  <label caption="Poznámka a spojenie" top="0" width="30"/>
  <panel top="1" width="formwidth" height="8" splitterSize="6" resize="full">
    <memo name="note" field="note" width="34" height="8" wordwrap="true"/>
    <scrollbox width="26" height="8">
      <edit name="phone" field="phone" label="Telefón" labelposition="top" left="1" top="1" width="23"/>
      <edit name="email" field="email" label="E-mail" labelposition="top" left="1" top="3" width="23" urlfield="web"/>
      <edit name="web" field="web" label="Web" labelposition="top" left="1" top="5" width="23" texthint="https://"/>
    </scrollbox>
  </panel>
  <label caption="Logo firmy" top="10" width="20"/>
  <picture name="logo" field="logo" folder="img" top="11" width="8" height="3"/>
</page>',
'procedure NEW;
begin
  form.SetValue(''country'', ''Slovensko'');
end;

procedure UPDATECAPTION;
begin
  if form.GetValue(''name'') <> '''' then
    form.Caption := ''Firma: '' + form.GetValue(''name'')
  else
    form.Caption := ''Nová firma'';
end;

procedure BEFORESAVE;
begin
  form.SetValue(''name'', Trim(form.GetValue(''name'')));
  if form.GetValue(''c_work_city'') = '''' then
    form.SetValue(''c_work_city'', form.GetValue(''city''));
end;

procedure AFTERSAVE;
begin
end;

function CanSave: Boolean;
var
  ico: String;
begin
  Result := True;
  ico := form.GetValue(''ico'');
  if (ico <> '''') and (StrToIntDef(ico, -1) < 0) then
  begin
    ShowMessage(''IČO môže obsahovať len číslice.'');
    Result := False;
  end;
end;

function CanCloseForm: Boolean;
begin
  Result := True;
end;

procedure StatusChanged;
begin
  if form.GetDataValue(''status_id'') = ''CS4'' then
    form.SetValue(''is_active'', '''');
end;

procedure ParentPicked;
begin
  if form.GetValue(''city'') = '''' then
    form.SetValue(''city'', SQL(''SELECT city FROM crm_company WHERE id = "'' +
      SafeString(form.GetDataValue(''parent_id'')) + ''"''));
end;

procedure CityChanged;
begin
  form.SetValue(''c_work_city'', '''');
end;'),

('F8000000-0000-4000-8000-000000000002', 'crm_contact', 'Kontakt', 'contact', 1,
'<form width="44" height="9" table="crm_contact" idfield="id"/>
<page label="Kontakt" icon="user">
  <section label="Osoba" top="0" width="formwidth" height="9" resize="right" labelspace="10">
    <edit name="title" field="title" label="Titul" left="11" top="1" width="8"/>
    <edit name="name" field="name" label="Meno" left="11" top="2" width="30" required="true"/>
    <edit name="surname" field="surname" label="Priezvisko" left="11" top="3" width="30" required="true" isdefault="true"/>
    <lookup name="company_id" field="company_id" grid="company" recordtype="company" default="crm_parent_id" label="Firma" left="11" top="4" width="30"/>
    <edit name="position" field="position" label="Pozícia" left="11" top="5" width="30"/>
    <edit name="email" field="email" label="E-mail" left="11" top="6" width="30"/>
    <date name="birth_date" field="birth_date" label="Narodený" left="11" top="7" width="14"/>
    <checkbox name="is_active" field="is_active" label="Aktívny" left="11" top="8" width="12"/>
  </section>
</page>',
'procedure NEW;
begin
  form.SetValue(''is_active'', ''x'');
end;

procedure UPDATECAPTION;
begin
  form.Caption := ''Kontakt: '' + form.GetValue(''surname'') + '' '' + form.GetValue(''name'');
end;'),

('F8000000-0000-4000-8000-000000000003', 'crm_product', 'Produkt', 'product', 2,
'<form width="44" height="8" table="crm_product" idfield="id" langsupport="true" langtable="crm_product_lang" langidfield="product_id"/>
<page label="Produkt" icon="cube">
  <section label="Produkt" top="0" width="formwidth" height="8" resize="right" labelspace="10">
    <edit name="code" field="code" label="Kód" left="11" top="1" width="14" required="true"/>
    <edit name="name" field="name" label="Názov" left="11" top="2" width="30" isdefault="true"/>
    <edit field="name" lang="true" label="Názov" left="11" top="3" width="30" urlfield="url"/>
    <edit name="unit" field="unit" label="MJ" left="11" top="4" width="8"/>
    <currency name="price" field="price" label="Cena" left="11" top="5" width="14"/>
    <number name="vat" field="vat" label="DPH %" left="11" top="6" width="8"/>
    <checkbox name="is_active" field="is_active" label="Aktívny" left="11" top="7" width="12"/>
  </section>
</page>', ''),

('F8000000-0000-4000-8000-000000000004', 'crm_note', 'Poznámka', 'note', 1,
'<form simple="true" width="40" height="7" table="crm_note" idfield="id"/>
<page label="Poznámka">
  <lookup name="company_id" field="company_id" grid="company" recordtype="company" default="crm_parent_id" label="Firma" left="10" top="0" width="29"/>
  <edit name="subject" field="subject" label="Predmet" left="10" top="1" width="29" required="true" isdefault="true"/>
  <memo name="text" field="text" label="Text" left="10" top="2" width="29" height="4" wordwrap="true"/>
</page>',
'procedure NEW;
begin
  form.SetValue(''subject'', ''Poznámka zo dňa '' + DateToStr(Date));
end;'),

('F8000000-0000-4000-8000-000000000005', 'crm_broken', 'Pokazený formulár', 'company', 1,
'<form width="30" height="5" table="crm_company" idfield="id"/>
<page label="Zlý"><tab label="x"/><edit field="name"/></page>', '');

-- The child grids of a company's record form; %crm_parent_id% is the
-- company's ID.
INSERT INTO sys_grids (id, parent_id, type_id, name, icon_id, xml_def, sql_def, XML_filter, order_id) VALUES
  ('G8000000-0000-4000-8000-000000000001', NULL, 'company_contacts', 'Kontakty firmy', 'user',
   '<form>crm_contact</form><columnset rowid="id"><column field="surname" width="140">Priezvisko</column><column field="name" width="120">Meno</column><column field="position" width="140">Pozícia</column><column field="email" width="200">E-mail</column></columnset><buttons><button icon="plus" action="SYS_NEW">Nový</button><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button><button icon="mail" action="contacts.count">Počet</button></buttons><filter field="CONCAT_WS('' '', surname, name)"></filter>',
   'SELECT id, surname, name, position, email FROM crm_contact WHERE company_id = "%crm_parent_id%" %crm_where%\nORDER BY surname, name', NULL, 100),
  ('G8000000-0000-4000-8000-000000000002', NULL, 'company_notes', 'Poznámky firmy', 'note',
   '<form>crm_note</form><columnset rowid="id"><column field="subject" width="260">Predmet</column><column field="created_date" width="140" type="datetime">Vytvorená</column></columnset><buttons><button icon="plus" action="SYS_NEW">Nová</button><button icon="pencil" action="SYS_OPEN" default="yes">Otvoriť</button></buttons><filter field="subject"></filter>',
   'SELECT id, subject, created_date FROM crm_note WHERE company_id = "%crm_parent_id%" %crm_where%\nORDER BY created_date DESC', NULL, 101);

INSERT INTO sys_acl (user_id, guid) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G8000000-0000-4000-8000-000000000001'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G8000000-0000-4000-8000-000000000002');

INSERT INTO sys_record_type_grids (record_type_id, grid_name, label, group_name, order_id, created_date) VALUES
  ('company', 'company_notes', 'Poznámky', 'Väzby', 2, '2026-01-01 00:00:00'),
  ('company', 'company_contacts', 'Kontakty', 'Väzby', 1, '2026-01-01 00:00:00'),
  ('company', 'company_missing', 'Bez definície', 'Väzby', 3, '2026-01-01 00:00:00');

INSERT INTO sys_actions (id, name, script) VALUES
-- A button of the company form: marks the open company as VIP (saved with the form).
('F8000000-0000-4000-8000-000000000101', 'COMPANY.MARKVIP',
'begin
  form.SetValue(''is_vip'', ''x'');
end.'),
-- A button of the company's contact grid: how many contacts the company has.
('F8000000-0000-4000-8000-000000000102', 'CONTACTS.COUNT',
'begin
  ShowMessage(''Počet kontaktov: '' + SQL(''SELECT COUNT(*) FROM crm_contact WHERE company_id = "'' +
    SafeString(crm.ParentID) + ''"''));
end.');
