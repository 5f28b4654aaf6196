-- Texts of the calendar, the record forms and the dialogs that a new user
-- met untranslated or missing, in Czech and English (Slovak is the key).
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.', 'Produkt bez typu nemá parametry. Vyberte typ produktu a uložte kartu.'),
  (5, 'Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.', 'A product without a type has no parameters. Choose the product type and save the record.'),
  (2, 'Vyberte aspoň jeden štítok.', 'Vyberte alespoň jeden štítek.'),
  (5, 'Vyberte aspoň jeden štítok.', 'Choose at least one tag.');

-- The grid's footer while its rows load.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Working ...', 'Pracujem ...'),
  (2, 'Working ...', 'Pracuji ...');

-- Tool tips of the main window's top bar.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Nová záložka', 'Nová záložka'), (5, 'Nová záložka', 'New tab'),
  (2, 'Prispôsobenie', 'Přizpůsobení'), (5, 'Prispôsobenie', 'Customization'),
  (2, 'Skryť alebo zobraziť navigáciu', 'Skrýt nebo zobrazit navigaci'), (5, 'Skryť alebo zobraziť navigáciu', 'Hide or show the navigation'),
  (2, 'Obnoviť navigáciu a číselníky', 'Obnovit navigaci a číselníky'), (5, 'Obnoviť navigáciu a číselníky', 'Reload the navigation and lists');

-- The calendar's week label is the week's number, a full stop and this
-- word with nothing between: the Slovak and Czech words bring their blank
-- and small letter ("50. týždeň").
INSERT INTO crm_lang_text (language_id, s, t) VALUES (1, 'Týždeň', ' týždeň');
UPDATE crm_lang_text SET t = ' týden' WHERE language_id = 2 AND s = 'Týždeň';

-- "System grid" is the check box of the grid and of the form designer: the
-- word fits both.
UPDATE crm_lang_text SET t = 'Systémový' WHERE language_id IN (1, 2) AND s = 'System grid';
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Formulár nemá názov. Zadajte názov formulára a uložte ho.', 'Formulář nemá název. Zadejte název formuláře a uložte ho.'),
  (5, 'Formulár nemá názov. Zadajte názov formulára a uložte ho.', 'The form has no name. Enter the form name and save it.');

-- A script that does not compile: where and what, in one message.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Riadok %1, stĺpec %2: %3', 'Řádek %1, sloupec %2: %3'),
  (5, 'Riadok %1, stĺpec %2: %3', 'Line %1, column %2: %3');

-- A record form saving on close names itself while the server answers.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Ukladám „%1“ ...', 'Ukládám „%1“ ...'),
  (5, 'Ukladám „%1“ ...', 'Saving "%1" ...');

-- The grid export names the file it wrote.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Export je uložený v súbore %1', 'Export je uložen v souboru %1'),
  (5, 'Export je uložený v súbore %1', 'The export was saved to %1');

-- Printing a report without pages says why nothing happens; the preview's
-- "Word" button and its tip name the format it writes (RTF).
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zostava nemá žiadnu stranu na tlač.', 'Sestava nemá žádnou stránku k tisku.'),
  (5, 'Zostava nemá žiadnu stranu na tlač.', 'The report has no page to print.'),
  (1, 'Word', 'Word (RTF)'), (2, 'Word', 'Word (RTF)'), (5, 'Word', 'Word (RTF)'),
  (1, 'Export do Word-u', 'Export do formátu RTF (Word)');
UPDATE crm_lang_text SET t = 'Export do formátu RTF (Word)' WHERE language_id = 2 AND s = 'Export do Word-u';
UPDATE crm_lang_text SET t = 'Export to RTF (Word)' WHERE language_id = 5 AND s = 'Export do Word-u';

-- "Vymazať" in the calendar names the activity it asks about.
UPDATE sys_actions SET script =
'begin
  if crm.ID = '''' then Exit;
  if not MessageDlg(''Naozaj vymazať aktivitu?'' + #10 +
    SQL(''SELECT subject FROM crm_activity WHERE id = "'' + SafeString(crm.ID) + ''"'')) then Exit;
  if ExecSQL(''DELETE FROM crm_activity WHERE id = "'' + SafeString(crm.ID) + ''"'') <> ''OK'' then
    ShowMessage(''Aktivitu sa nepodarilo vymazať'');
end.'
WHERE name = 'Activity.Delete';

-- The upload window's server folder, in words.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Priečinok na serveri:', 'Složka na serveru:'), (5, 'Priečinok na serveri:', 'Server folder:'),
  (2, 'Obrázok', 'Obrázek'), (5, 'Obrázok', 'Image'),
  (2, 'Banner', 'Banner'), (5, 'Banner', 'Banner'),
  (2, 'Ikona', 'Ikona'), (5, 'Ikona', 'Icon');

-- One form per command across windows: the infinitive, as "Uložiť a zatvoriť"
-- and "Zavrieť" have it.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Ulož a nový', 'Uložiť a nový'),
  (1, 'Zatvor', 'Zavrieť'),
  (1, 'Pridaj', 'Pridať'),
  (1, 'Filtruj', 'Filtrovať');
