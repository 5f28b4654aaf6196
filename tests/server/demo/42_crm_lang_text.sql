-- Translations of the interface: the Slovak source text (s) and its Czech
-- (language 2) and English (language 5, the login list's English) translation (t).
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Uložiť', 'Uložit'),                      (5, 'Uložiť', 'Save'),
  (2, 'Uložiť a zavrieť', 'Uložit a zavřít'),   (5, 'Uložiť a zavrieť', 'Save and close'),
  (2, 'Uložiť zmeny?', 'Uložit změny?'),        (5, 'Uložiť zmeny?', 'Save changes?'),
  (2, 'Zrušiť', 'Zrušit'),                      (5, 'Zrušiť', 'Cancel'),
  (2, 'Zavrieť', 'Zavřít'),                     (5, 'Zavrieť', 'Close'),
  (2, 'Nový', 'Nový'),                          (5, 'Nový', 'New'),
  (2, 'Otvoriť', 'Otevřít'),                    (5, 'Otvoriť', 'Open'),
  (2, 'Vymazať', 'Smazat'),                     (5, 'Vymazať', 'Delete'),
  (2, 'Obnoviť', 'Obnovit'),                    (5, 'Obnoviť', 'Refresh'),
  (2, 'Hľadať', 'Hledat'),                      (5, 'Hľadať', 'Search'),
  (2, 'Filtruj', 'Filtruj'),                    (5, 'Filtruj', 'Filter'),
  (2, 'Filter je aktívny', 'Filtr je aktivní'), (5, 'Filter je aktívny', 'A filter is in force'),
  (2, 'Tlač', 'Tisk'),                          (5, 'Tlač', 'Print'),
  (2, 'Export', 'Export'),                      (5, 'Export', 'Export'),
  (2, 'Adresár', 'Adresář'),                    (5, 'Adresár', 'Directory'),
  (2, 'Aktivity', 'Aktivity'),                  (5, 'Aktivity', 'Activities'),
  (2, 'Firma', 'Firma'),                        (5, 'Firma', 'Company'),
  (2, 'Firmy', 'Firmy'),                        (5, 'Firmy', 'Companies'),
  (2, 'Kontakt', 'Kontakt'),                    (5, 'Kontakt', 'Contact'),
  (2, 'Kontakty', 'Kontakty'),                  (5, 'Kontakty', 'Contacts'),
  (2, 'Produkty', 'Produkty'),                  (5, 'Produkty', 'Products'),
  (2, 'Názov', 'Název'),                        (5, 'Názov', 'Name'),
  (2, 'Mesto', 'Město'),                        (5, 'Mesto', 'City'),
  (2, 'Poznámka', 'Poznámka'),                  (5, 'Poznámka', 'Note'),
  (2, 'Stav', 'Stav'),                          (5, 'Stav', 'Status'),
  (2, 'Krajina', 'Země'),                       (5, 'Krajina', 'Country'),
  (2, 'Nemáte oprávnenie na prezeranie záznamu', 'Nemáte oprávnění k prohlížení záznamu'),
  (5, 'Nemáte oprávnenie na prezeranie záznamu', 'You are not allowed to view this record'),
  (2, 'Nemáte oprávnenie na úpravu záznamu', 'Nemáte oprávnění k úpravě záznamu'),
  (5, 'Nemáte oprávnenie na úpravu záznamu', 'You are not allowed to edit this record'),
  (2, 'Moja nástenka', 'Moje nástěnka'),        (5, 'Moja nástenka', 'My dashboard'),
  (2, 'Nástenka', 'Nástěnka'),                  (5, 'Nástenka', 'Dashboard'),
  (2, 'Plánovací kalendár', 'Plánovací kalendář'), (5, 'Plánovací kalendár', 'Planning calendar'),
  (2, 'Kalendár', 'Kalendář'),                  (5, 'Kalendár', 'Calendar'),
  (2, 'Nápoveda', 'Nápověda'),                  (5, 'Nápoveda', 'Help'),
  (2, 'Databáza', 'Databáze'),                  (5, 'Databáza', 'Database'),
  (2, 'Nová karta', 'Nová karta'),              (5, 'Nová karta', 'New tab'),
  (2, 'Formulár "%1" sa nedá otvoriť.', 'Formulář "%1" nelze otevřít.'),
  (5, 'Formulár "%1" sa nedá otvoriť.', 'The form "%1" cannot be opened.'),
  (2, 'Obnovenie zlyhalo, zostávajú doterajšie zoznamy.', 'Obnovení selhalo, zůstávají dosavadní seznamy.'),
  (5, 'Obnovenie zlyhalo, zostávajú doterajšie zoznamy.', 'The reload failed; the previous lists stay.'),
  (2, 'Skript šablóny má chybu na riadku %1: %2', 'Skript šablony má chybu na řádku %1: %2'),
  (5, 'Skript šablóny má chybu na riadku %1: %2', 'The template script has an error in line %1: %2'),
  (2, 'Skript šablóny: %1', 'Skript šablony: %1'),
  (5, 'Skript šablóny: %1', 'Template script: %1'),
  (2, 'Chyba skriptu šablóny v %1 (riadok %2): %3', 'Chyba skriptu šablony v %1 (řádek %2): %3'),
  (5, 'Chyba skriptu šablóny v %1 (riadok %2): %3', 'Template script error in %1 (line %2): %3'),
  (2, 'Zostava sa pripravila bez skriptu.', 'Sestava byla připravena bez skriptu.'),
  (5, 'Zostava sa pripravila bez skriptu.', 'The report was prepared without its script.');

-- A report whose dialog page was cancelled.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zostava nebola pripravená: jej dialóg bol zrušený.', 'Sestava nebyla připravena: její dialog byl zrušen.'),
  (5, 'Zostava nebola pripravená: jej dialóg bol zrušený.', 'The report was not prepared: its dialog was cancelled.');

-- The login window.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Prihlásiť', 'Přihlásit'),                (5, 'Prihlásiť', 'Log in'),
  (2, 'Ukončiť', 'Ukončit'),                    (5, 'Ukončiť', 'Quit'),
  (2, 'Prihlasovacie meno', 'Přihlašovací jméno'), (5, 'Prihlasovacie meno', 'User name'),
  (2, 'Heslo', 'Heslo'),                        (5, 'Heslo', 'Password'),
  (2, 'Server', 'Server'),                      (5, 'Server', 'Server'),
  (2, 'Zmaž históriu', 'Smaž historii'),        (5, 'Zmaž históriu', 'Clear history');

-- Language 1 (Slovak) rows give the Slovak of the client's English source
-- texts; a Slovak source text needs none.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Slovak', 'Slovenčina'),
  (1, 'Czech', 'Čeština'),
  (1, 'English', 'Angličtina'),
  (1, 'Deutsch', 'Nemčina');

-- Slovak of the English source texts of windows and menus.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'User Management', 'Správa používateľov'),
  (1, 'List Management', 'Správa číselníkov'),
  (1, 'Delete', 'Vymazať'),
  (1, 'Deletes the selected tag.', 'Vymaže označený štítok.'),
  (1, 'Delete tag "%1"', 'Vymazať štítok „%1“'),
  (1, 'Edit', 'Upraviť'),
  (1, 'Picture upload', 'Nahrávanie obrázkov'),
  (1, 'Processing ...', 'Spracúvam ...'),
  (1, 'Close on done', 'Po dokončení zavrieť'),
  (1, 'Start', 'Spustiť'),
  (1, 'Close', 'Zavrieť'),
  (1, 'Upload stopped, %1 files failed.', 'Nahrávanie zastavené, %1 súborov zlyhalo.'),
  (1, 'Sync...', 'Synchronizácia...'),
  (1, 'Failed: invalid folder %1', 'Zlyhalo: neplatný priečinok %1'),
  (1, 'New Grid', 'Nový zoznam'),
  (1, 'New Form', 'Nový formulár'),
  (1, 'Action Editor', 'Editor akcií'),
  (1, 'Edit active grid', 'Upraviť aktívny zoznam'),
  (1, 'Show Forms', 'Zobraziť formuláre'),
  (1, 'Show Grids', 'Zobraziť zoznamy'),
  (1, 'Form editor', 'Editor formulárov'),
  (1, 'System grid', 'Systémový zoznam'),
  (1, 'Grid Editor .alfa', 'Editor zoznamov'),
  (1, 'Grid settings', 'Nastavenia zoznamu'),
  (1, 'Configuration', 'Konfigurácia'),
  (1, 'Dashboard:', 'Nástenka:'),
  (1, 'New', 'Nový'),
  (1, 'Loading ...', 'Načítavam ...'),
  (1, 'Dialog', 'Dialóg');

-- The client's own Slovak texts of windows and menus.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Nový číselník', 'Nový číselník'),       (5, 'Nový číselník', 'New lookup list'),
  (2, 'Editor číselníkov', 'Editor číselníků'), (5, 'Editor číselníkov', 'Lookup list editor'),
  (2, 'Pridať', 'Přidat'),                      (5, 'Pridať', 'Add'),
  (2, 'Hotovo', 'Hotovo'),                      (5, 'Hotovo', 'Done');

-- Sheet names of exported workbooks.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Page %1', 'Strana %1'),  (2, 'Page %1', 'Strana %1'),
  (1, 'Sheet1', 'Hárok1'),      (2, 'Sheet1', 'List1');

-- Administration, reports, uploads, synchronisation and designers.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'User', 'Používateľ'),
  (1, 'Status', 'Stav'),
  (1, 'Groups', 'Skupiny'),
  (1, 'Group', 'Skupina'),
  (1, 'Description', 'Popis'),
  (1, 'Report don''t exist. Report name:', 'Zostava neexistuje. Názov zostavy: '),
  (1, 'Document upload', 'Nahrávanie dokumentov'),
  (1, 'Image upload', 'Nahrávanie obrázkov'),
  (1, 'Upload done.', 'Nahrávanie dokončené.'),
  (1, 'Upload done, %1 of %2 files failed.', 'Nahrávanie dokončené, %1 z %2 súborov zlyhalo.'),
  (1, 'Failed: %1', 'Zlyhalo: %1'),
  (1, 'Terminate uploading?', 'Ukončiť nahrávanie?'),
  (1, 'Sync to web', 'Synchronizácia na web'),
  (1, 'Sync from web', 'Synchronizácia z webu'),
  (1, 'Can''t save action!', 'Akciu sa nepodarilo uložiť!'),
  (1, 'Form Editor', 'Editor formulára'),
  (1, 'Code Editor', 'Editor kódu'),
  (1, 'Full Name', 'Celé meno'),
  (1, 'Access type', 'Typ prístupu'),
  (1, 'Editor', 'Editor'),
  (1, 'Filter', 'Filter'),
  (1, 'Test view', 'Skúšobné zobrazenie'),
  (1, 'Log', 'Záznam'),
  (1, 'Rights', 'Práva'),
  (1, 'Can''t save ACL for this grid', 'Práva tohto zoznamu sa nepodarilo uložiť'),
  (1, 'Can''t save form', 'Formulár sa nepodarilo uložiť'),
  (1, 'Can''t run script', 'Skript sa nepodarilo spustiť');

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Vyplňte povinné polia: %1.', 'Vyplňte povinná pole: %1.'),
  (5, 'Vyplňte povinné polia: %1.', 'Fill in the required fields: %1.'),
  (2, 'Obchodníci', 'Obchodníci'),              (5, 'Obchodníci', 'Sales people'),
  (2, 'Ukonči editáciu', 'Ukonči editaci'),     (5, 'Ukonči editáciu', 'End editing'),
  (2, 'Edituj strom', 'Edituj strom'),          (5, 'Edituj strom', 'Edit the tree');

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Management', 'Správa'),
  (1, 'Server not set!', 'Server nie je nastavený!'),
  (1, 'Nothing to read!', 'Nie je čo čítať!'),
  (1, 'Funkcia nie je povolena', 'Funkcia nie je povolená'),
  (1, 'Wrong code!', 'Nesprávny kód!'),
  (1, 'You must specify insert SQL or specify table!', 'Zadajte príkaz INSERT alebo tabuľku!'),
  (1, 'You must specify update SQL or specify table!', 'Zadajte príkaz UPDATE alebo tabuľku!'),
  (1, 'You must specify select SQL or specify table!', 'Zadajte príkaz SELECT alebo tabuľku!'),
  (2, 'O programe BORVIK CRM', 'O programu BORVIK CRM'), (5, 'O programe BORVIK CRM', 'About BORVIK CRM'),
  (2, 'Hľadaj', 'Hledej'),                     (5, 'Hľadaj', 'Search');

-- The lookup list editor.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Hľadaj:', 'Hledej:'),                    (5, 'Hľadaj:', 'Search:'),
  (2, 'Číselník s názvom "%1" už existuje.', 'Číselník s názvem "%1" již existuje.'),
  (5, 'Číselník s názvom "%1" už existuje.', 'A lookup list named "%1" already exists.'),
  (2, 'Číselníky sa nepodarilo načítať zo servera; číselník nebol uložený.', 'Číselníky se nepodařilo načíst ze serveru; číselník nebyl uložen.'),
  (5, 'Číselníky sa nepodarilo načítať zo servera; číselník nebol uložený.', 'The lookup lists could not be read from the server; the list was not saved.'),
  (2, 'Číselník sa nepodarilo uložiť.', 'Číselník se nepodařilo uložit.'),
  (5, 'Číselník sa nepodarilo uložiť.', 'The lookup list could not be saved.'),
  (2, 'Číselník sa nepodarilo uložiť: server neodpovedal.', 'Číselník se nepodařilo uložit: server neodpověděl.'),
  (5, 'Číselník sa nepodarilo uložiť: server neodpovedal.', 'The lookup list could not be saved: the server did not answer.'),
  (2, 'Nie je isté, či sa číselník uložil: server neodpovedal. Skontrolujte zoznam číselníkov.', 'Není jisté, zda se číselník uložil: server neodpověděl. Zkontrolujte seznam číselníků.'),
  (5, 'Nie je isté, či sa číselník uložil: server neodpovedal. Skontrolujte zoznam číselníkov.', 'It is not certain whether the list was saved: the server did not answer. Check the lookup lists.'),
  (2, 'Vymazať číselník "%1"?', 'Smazat číselník "%1"?'), (5, 'Vymazať číselník "%1"?', 'Delete the lookup list "%1"?'),
  (2, 'Číselník "%1" sa nepodarilo vymazať.', 'Číselník "%1" se nepodařilo smazat.'),
  (5, 'Číselník "%1" sa nepodarilo vymazať.', 'The lookup list "%1" could not be deleted.');

-- Captions of the demo's navigation, grids and forms, and of the windows.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Administrácia', 'Administrace'), (5, 'Administrácia', 'Administration'),
  (2, 'Adresa', 'Adresa'), (5, 'Adresa', 'Address'),
  (2, 'Aktívna', 'Aktivní'), (5, 'Aktívna', 'Active'),
  (2, 'Aktívny', 'Aktivní'), (5, 'Aktívny', 'Active'),
  (2, 'Cena', 'Cena'), (5, 'Cena', 'Price'),
  (2, 'DIČ', 'DIČ'), (5, 'DIČ', 'Tax ID'),
  (2, 'DPH %', 'DPH %'), (5, 'DPH %', 'VAT %'),
  (2, 'Dokumenty', 'Dokumenty'), (5, 'Dokumenty', 'Documents'),
  (2, 'E-mail', 'E-mail'), (5, 'E-mail', 'E-mail'),
  (2, 'Identifikátor', 'Identifikátor'), (5, 'Identifikátor', 'Identifier'),
  (2, 'Import', 'Import'), (5, 'Import', 'Import'),
  (2, 'IČO', 'IČO'), (5, 'IČO', 'Company ID'),
  (2, 'Kód', 'Kód'), (5, 'Kód', 'Code'),
  (2, 'MJ', 'MJ'), (5, 'MJ', 'Unit'),
  (2, 'Materská firma', 'Mateřská firma'), (5, 'Materská firma', 'Parent company'),
  (2, 'Meno', 'Jméno'), (5, 'Meno', 'First name'),
  (2, 'Narodený', 'Narozen'), (5, 'Narodený', 'Born'),
  (2, 'Nová', 'Nová'), (5, 'Nová', 'New'),
  (2, 'Obchod', 'Obchod'), (5, 'Obchod', 'Sales'),
  (2, 'Obrat', 'Obrat'), (5, 'Obrat', 'Turnover'),
  (2, 'Obrázky', 'Obrázky'), (5, 'Obrázky', 'Pictures'),
  (2, 'Obľúbené', 'Oblíbené'), (5, 'Obľúbené', 'Favourites'),
  (2, 'Osoba', 'Osoba'), (5, 'Osoba', 'Person'),
  (2, 'Označiť VIP', 'Označit VIP'), (5, 'Označiť VIP', 'Mark as VIP'),
  (2, 'Označí firmu ako VIP', 'Označí firmu jako VIP'), (5, 'Označí firmu ako VIP', 'Marks the company as VIP'),
  (2, 'PSČ', 'PSČ'), (5, 'PSČ', 'Postcode'),
  (2, 'Parametre', 'Parametry'), (5, 'Parametre', 'Parameters'),
  (2, 'Používatelia', 'Uživatelé'), (5, 'Používatelia', 'Users'),
  (2, 'Používateľ:', 'Uživatel:'), (5, 'Používateľ:', 'User:'),
  (2, 'Pozícia', 'Pozice'), (5, 'Pozícia', 'Position'),
  (2, 'Predmet', 'Předmět'), (5, 'Predmet', 'Subject'),
  (2, 'Priezvisko', 'Příjmení'), (5, 'Priezvisko', 'Surname'),
  (2, 'Produkt', 'Produkt'), (5, 'Produkt', 'Product'),
  (2, 'Správca', 'Správce'), (5, 'Správca', 'Manager'),
  (2, 'Spustiť', 'Spustit'), (5, 'Spustiť', 'Run'),
  (2, 'Stretnutie', 'Schůzka'), (5, 'Stretnutie', 'Meeting'),
  (2, 'Sync na web', 'Synchronizace na web'), (5, 'Sync na web', 'Sync to web'),
  (2, 'Sync z webu', 'Synchronizace z webu'), (5, 'Sync z webu', 'Sync from web'),
  (2, 'Telefonát', 'Telefonát'), (5, 'Telefonát', 'Phone call'),
  (2, 'Telefón', 'Telefon'), (5, 'Telefón', 'Phone'),
  (2, 'Titul', 'Titul'), (5, 'Titul', 'Title'),
  (2, 'Tlačiť kartu', 'Tisknout kartu'), (5, 'Tlačiť kartu', 'Print the card'),
  (2, 'Tlačové zostavy', 'Tiskové sestavy'), (5, 'Tlačové zostavy', 'Printed reports'),
  (2, 'Typ', 'Typ'), (5, 'Typ', 'Type'),
  (2, 'Udalosť', 'Událost'), (5, 'Udalosť', 'Event'),
  (2, 'Ulica', 'Ulice'), (5, 'Ulica', 'Street'),
  (2, 'Ulož a nový', 'Ulož a nový'), (5, 'Ulož a nový', 'Save and new'),
  (2, 'Ulož kartu', 'Ulož kartu'), (5, 'Ulož kartu', 'Save the card'),
  (2, 'Uložiť a zatvoriť', 'Uložit a zavřít'), (5, 'Uložiť a zatvoriť', 'Save and close'),
  (2, 'Upraviť šablónu', 'Upravit šablonu'), (5, 'Upraviť šablónu', 'Edit the template'),
  (2, 'VIP klient', 'VIP klient'), (5, 'VIP klient', 'VIP client'),
  (2, 'Volať o', 'Volat o'), (5, 'Volať o', 'Call at'),
  (2, 'Založená', 'Založena'), (5, 'Založená', 'Founded'),
  (2, 'Zamestnanci', 'Zaměstnanci'), (5, 'Zamestnanci', 'Employees'),
  (2, 'Týždeň', 'Týden'), (5, 'Týždeň', 'Week'),
  (2, 'Náhľad karty firmy', 'Náhled karty firmy'), (5, 'Náhľad karty firmy', 'Preview of the company card'),
  (2, '%1 - %2 z %3', '%1 - %2 z %3'), (5, '%1 - %2 z %3', '%1 - %2 of %3'),
  (2, 'Verzia:', 'Verze:'), (5, 'Verzia:', 'Version:'),
  (2, 'K dispozícii je aktualizácia!', 'K dispozici je aktualizace!'), (5, 'K dispozícii je aktualizácia!', 'An update is available!'),
  (2, 'Používate aktuálnu verziu.', 'Používáte aktuální verzi.'), (5, 'Používate aktuálnu verziu.', 'You are using the current version.');

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Name', 'Názov'),
  (1, 'System name', 'Systémový názov'),
  (1, 'Users and groups', 'Používatelia a skupiny'),
  (1, 'System form', 'Systémový formulár'),
  (1, 'Forms', 'Formuláre'),
  (1, 'Grids', 'Zoznamy'),
  (1, 'ID', 'ID'),
  (1, 'ID:', 'ID:'),
  (1, 'SQL', 'SQL'),
  (1, 'IP:', 'IP:'),
  (1, 'Server:', 'Server:'),
  (1, 'Unknown', 'Neznámy'),
  (1, 'SAVE', 'ULOŽIŤ'),
  (1, 'RUN', 'SPUSTIŤ'),
  (1, 'COMPILE', 'PRELOŽIŤ'),
  (1, 'ADD ACTION', 'PRIDAŤ AKCIU'),
  (1, 'Save and Close', 'Uložiť a zavrieť'),
  (1, 'Save', 'Uložiť'),
  (1, 'Run', 'Spustiť'),
  (1, 'Undo', 'Späť'),
  (1, 'Redo', 'Znova'),
  (1, 'Cut', 'Vystrihnúť'),
  (1, 'Copy', 'Kopírovať'),
  (1, 'Paste', 'Vložiť'),
  (1, 'Form name:', 'Názov formulára:'),
  (1, 'Label:', 'Popis:'),
  (1, 'Record type:', 'Typ záznamu:'),
  (1, 'Test', 'Skúška'),
  (1, 'Grid name:', 'Názov zoznamu:'),
  (1, 'Icon name:', 'Názov ikony:'),
  (1, 'Position:', 'Poradie:'),
  (1, 'Name ID:', 'Typ záznamu:'),
  (1, 'Parent ID:', 'ID nadradeného:');

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Začiatok', 'Začátek'),                   (5, 'Začiatok', 'Start'),
  (2, 'Úloha', 'Úkol'),                         (5, 'Úloha', 'Task'),
  (2, 'Úlohy', 'Úkoly'),                        (5, 'Úlohy', 'Tasks'),
  (2, 'Ďalšie', 'Další'),                       (5, 'Ďalšie', 'More'),
  (2, 'Šablóna', 'Šablona'),                    (5, 'Šablóna', 'Template'),
  (2, 'Štítky', 'Štítky'),                      (5, 'Štítky', 'Tags');

-- Reports, their parameters and dialogs, and the grid export.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zoznam firiem', 'Seznam firem'), (5, 'Zoznam firiem', 'Company list'),
  (2, 'Prehľad firiem (graf, kódy, krížová tabuľka)', 'Přehled firem (graf, kódy, křížová tabulka)'), (5, 'Prehľad firiem (graf, kódy, krížová tabuľka)', 'Company overview (chart, codes, cross-tab)'),
  (2, 'Firmy podľa miest (nová šablóna)', 'Firmy podle měst (nová šablona)'), (5, 'Firmy podľa miest (nová šablóna)', 'Companies by city (new template)'),
  (2, 'Karta firmy', 'Karta firmy'), (5, 'Karta firmy', 'Company card'),
  (2, 'Prehľad aktivít', 'Přehled aktivit'), (5, 'Prehľad aktivít', 'Activity overview'),
  (2, 'Zostava bez šablóny', 'Sestava bez šablony'), (5, 'Zostava bez šablóny', 'Report without a template'),
  (2, 'Druh', 'Druh'), (5, 'Druh', 'Kind'),
  (2, 'Od dátumu', 'Od data'), (5, 'Od dátumu', 'From date'),
  (2, 'Predmet obsahuje', 'Předmět obsahuje'), (5, 'Predmet obsahuje', 'Subject contains'),
  (2, 'Zobraziť', 'Zobrazit'), (5, 'Zobraziť', 'View'),
  (2, 'Prehľad firiem', 'Přehled firem'), (5, 'Prehľad firiem', 'Company overview'),
  (2, 'Poznámka pod nadpis:', 'Poznámka pod nadpis:'), (5, 'Poznámka pod nadpis:', 'Note below the title:'),
  (2, 'Zobraziť kontakty', 'Zobrazit kontakty'), (5, 'Zobraziť kontakty', 'Show contacts'),
  (2, 'Export pohľadu', 'Export pohledu'), (5, 'Export pohľadu', 'Export of the view'),
  (2, 'Výber stĺpcov pre export', 'Výběr sloupců pro export'), (5, 'Výber stĺpcov pre export', 'Columns to export'),
  (2, 'Všetky', 'Všechny'), (5, 'Všetky', 'All'),
  (2, 'Ok', 'Ok'), (5, 'Ok', 'Ok'),
  (1, 'OK', 'OK');

-- Folder synchronisation, tags and parameters, user management.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Finished', 'Dokončené'),
  (1, 'Finished with errors: ', 'Dokončené s chybami: '),
  (1, '%1 files failed: %2', 'Zlyhalo súborov: %1: %2'),
  (1, '%1 names refused: %2', 'Odmietnuté názvy: %1: %2'),
  (1, 'Product parameters', 'Parametre produktu'),
  (1, 'Select Tags', 'Výber štítkov'),
  (1, 'Add|User', 'Pridať|používateľa'),
  (1, 'Add|Group', 'Pridať|skupinu'),
  (1, 'True', 'Áno'),
  (1, 'False', 'Nie');

-- The report window's own texts.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Definícia zostavy nie je platná: ', 'Definice sestavy není platná: '), (5, 'Definícia zostavy nie je platná: ', 'The report definition is not valid: '),
  (2, 'Dokument Adobe PDF|*.pdf', 'Dokument Adobe PDF|*.pdf'), (5, 'Dokument Adobe PDF|*.pdf', 'Adobe PDF document|*.pdf'),
  (2, 'Export do Excel 2007 +', 'Export do Excel 2007 +'), (5, 'Export do Excel 2007 +', 'Export to Excel 2007 +'),
  (2, 'Export do Excel formátu', 'Export do formátu Excel'), (5, 'Export do Excel formátu', 'Export to Excel format'),
  (2, 'Export do PDF (experimentálny)', 'Export do PDF (experimentální)'), (5, 'Export do PDF (experimentálny)', 'Export to PDF (experimental)'),
  (2, 'Export do PDF', 'Export do PDF'), (5, 'Export do PDF', 'Export to PDF'),
  (2, 'Export do Word-u', 'Export do Wordu'), (5, 'Export do Word-u', 'Export to Word'),
  (2, 'Zdroj dát zostavy %1: dopyt zlyhal.', 'Zdroj dat sestavy %1: dotaz selhal.'), (5, 'Zdroj dát zostavy %1: dopyt zlyhal.', 'Report data source %1: the query failed.'),
  (2, 'Šablóna zostavy %1: %2', 'Šablona sestavy %1: %2'), (5, 'Šablóna zostavy %1: %2', 'Report template %1: %2'),
  (2, 'Šablóna zostavy sa nenašla: ', 'Šablona sestavy nebyla nalezena: '), (5, 'Šablóna zostavy sa nenašla: ', 'Report template not found: '),
  (2, 'Prvá strana', 'První strana'), (5, 'Prvá strana', 'First page'),
  (2, 'Predchádzajúca strana', 'Předchozí strana'), (5, 'Predchádzajúca strana', 'Previous page'),
  (2, 'Nasledujúca strana', 'Další strana'), (5, 'Nasledujúca strana', 'Next page'),
  (2, 'Posledná strana', 'Poslední strana'), (5, 'Posledná strana', 'Last page'),
  (2, 'Obrat podľa miest (skript šablóny)', 'Obrat podle měst (skript šablony)'), (5, 'Obrat podľa miest (skript šablóny)', 'Turnover by city (template script)');

-- The update panel after an installed update; the grid export's save filter.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Aktualizácia nainštalovaná.', 'Aktualizace nainstalována.'),
  (5, 'Aktualizácia nainštalovaná.', 'Update installed.'),
  (2, 'Na jej použitie reštartujte program.', 'Pro její použití restartujte program.'),
  (5, 'Na jej použitie reštartujte program.', 'Restart the program to use it.'),
  (2, 'Dokument MS Excel|*.xlsx', 'Dokument MS Excel|*.xlsx'),
  (5, 'Dokument MS Excel|*.xlsx', 'MS Excel workbook|*.xlsx'),
  (2, 'Ostatné', 'Ostatní'),                    (5, 'Ostatné', 'Other'),
  (2, 'Nová akcia', 'Nová akce'),               (5, 'Nová akcia', 'New action'),
  (2, 'Názov akcie:', 'Název akce:'),           (5, 'Názov akcie:', 'Action name:'),
  (2, 'Akciu sa nepodarilo pridať', 'Akci se nepodařilo přidat'),
  (5, 'Akciu sa nepodarilo pridať', 'The action could not be added');
