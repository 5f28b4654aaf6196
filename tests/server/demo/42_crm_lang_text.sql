-- Translations of the interface: the Slovak source text (s) and its Czech
-- (language 2) and English (language 3) translation (t).
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Uložiť', 'Uložit'),                      (3, 'Uložiť', 'Save'),
  (2, 'Uložiť a zavrieť', 'Uložit a zavřít'),   (3, 'Uložiť a zavrieť', 'Save and close'),
  (2, 'Uložiť zmeny?', 'Uložit změny?'),        (3, 'Uložiť zmeny?', 'Save changes?'),
  (2, 'Zrušiť', 'Zrušit'),                      (3, 'Zrušiť', 'Cancel'),
  (2, 'Zavrieť', 'Zavřít'),                     (3, 'Zavrieť', 'Close'),
  (2, 'Nový', 'Nový'),                          (3, 'Nový', 'New'),
  (2, 'Otvoriť', 'Otevřít'),                    (3, 'Otvoriť', 'Open'),
  (2, 'Vymazať', 'Smazat'),                     (3, 'Vymazať', 'Delete'),
  (2, 'Obnoviť', 'Obnovit'),                    (3, 'Obnoviť', 'Refresh'),
  (2, 'Hľadať', 'Hledat'),                      (3, 'Hľadať', 'Search'),
  (2, 'Filtruj', 'Filtruj'),                    (3, 'Filtruj', 'Filter'),
  (2, 'Filter je aktívny', 'Filtr je aktivní'), (3, 'Filter je aktívny', 'A filter is in force'),
  (2, 'Tlač', 'Tisk'),                          (3, 'Tlač', 'Print'),
  (2, 'Export', 'Export'),                      (3, 'Export', 'Export'),
  (2, 'Adresár', 'Adresář'),                    (3, 'Adresár', 'Directory'),
  (2, 'Aktivity', 'Aktivity'),                  (3, 'Aktivity', 'Activities'),
  (2, 'Firma', 'Firma'),                        (3, 'Firma', 'Company'),
  (2, 'Firmy', 'Firmy'),                        (3, 'Firmy', 'Companies'),
  (2, 'Kontakt', 'Kontakt'),                    (3, 'Kontakt', 'Contact'),
  (2, 'Kontakty', 'Kontakty'),                  (3, 'Kontakty', 'Contacts'),
  (2, 'Produkty', 'Produkty'),                  (3, 'Produkty', 'Products'),
  (2, 'Názov', 'Název'),                        (3, 'Názov', 'Name'),
  (2, 'Mesto', 'Město'),                        (3, 'Mesto', 'City'),
  (2, 'Poznámka', 'Poznámka'),                  (3, 'Poznámka', 'Note'),
  (2, 'Stav', 'Stav'),                          (3, 'Stav', 'Status'),
  (2, 'Krajina', 'Země'),                       (3, 'Krajina', 'Country'),
  (2, 'Nemáte oprávnenie na prezeranie záznamu', 'Nemáte oprávnění k prohlížení záznamu'),
  (3, 'Nemáte oprávnenie na prezeranie záznamu', 'You are not allowed to view this record'),
  (2, 'Nemáte oprávnenie na úpravu záznamu', 'Nemáte oprávnění k úpravě záznamu'),
  (3, 'Nemáte oprávnenie na úpravu záznamu', 'You are not allowed to edit this record'),
  (2, 'Moja nástenka', 'Moje nástěnka'),        (3, 'Moja nástenka', 'My dashboard'),
  (2, 'Nástenka', 'Nástěnka'),                  (3, 'Nástenka', 'Dashboard'),
  (2, 'Plánovací kalendár', 'Plánovací kalendář'), (3, 'Plánovací kalendár', 'Planning calendar'),
  (2, 'Kalendár', 'Kalendář'),                  (3, 'Kalendár', 'Calendar'),
  (2, 'Nápoveda', 'Nápověda'),                  (3, 'Nápoveda', 'Help'),
  (2, 'Databáza', 'Databáze'),                  (3, 'Databáza', 'Database'),
  (2, 'Nová karta', 'Nová karta'),              (3, 'Nová karta', 'New tab'),
  (2, 'Formulár "%1" sa nedá otvoriť.', 'Formulář "%1" nelze otevřít.'),
  (3, 'Formulár "%1" sa nedá otvoriť.', 'The form "%1" cannot be opened.'),
  (2, 'Obnovenie zlyhalo, zostávajú doterajšie zoznamy.', 'Obnovení selhalo, zůstávají dosavadní seznamy.'),
  (3, 'Obnovenie zlyhalo, zostávajú doterajšie zoznamy.', 'The reload failed; the previous lists stay.'),
  (2, 'Skript šablóny má chybu na riadku %1: %2', 'Skript šablony má chybu na řádku %1: %2'),
  (3, 'Skript šablóny má chybu na riadku %1: %2', 'The template script has an error in line %1: %2'),
  (2, 'Skript šablóny: %1', 'Skript šablony: %1'),
  (3, 'Skript šablóny: %1', 'Template script: %1'),
  (2, 'Chyba skriptu šablóny v %1 (riadok %2): %3', 'Chyba skriptu šablony v %1 (řádek %2): %3'),
  (3, 'Chyba skriptu šablóny v %1 (riadok %2): %3', 'Template script error in %1 (line %2): %3'),
  (2, 'Zostava sa pripravila bez skriptu.', 'Sestava byla připravena bez skriptu.'),
  (3, 'Zostava sa pripravila bez skriptu.', 'The report was prepared without its script.');

-- A report whose dialog page was cancelled.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zostava nebola pripravená: jej dialóg bol zrušený.', 'Sestava nebyla připravena: její dialog byl zrušen.'),
  (3, 'Zostava nebola pripravená: jej dialóg bol zrušený.', 'The report was not prepared: its dialog was cancelled.');

-- The login window.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Prihlásiť', 'Přihlásit'),                (3, 'Prihlásiť', 'Log in'),
  (2, 'Ukončiť', 'Ukončit'),                    (3, 'Ukončiť', 'Quit'),
  (2, 'Prihlasovacie meno', 'Přihlašovací jméno'), (3, 'Prihlasovacie meno', 'User name'),
  (2, 'Heslo', 'Heslo'),                        (3, 'Heslo', 'Password'),
  (2, 'Server', 'Server'),                      (3, 'Server', 'Server'),
  (2, 'Zmaž históriu', 'Smaž historii'),        (3, 'Zmaž históriu', 'Clear history');

-- Language 1 (Slovak) rows give the Slovak of the client's English source
-- texts; a Slovak source text needs none.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Slovak', 'Slovenčina'),
  (1, 'Czech', 'Čeština'),
  (1, 'English', 'Angličtina'),
  (1, 'Deutsch', 'Nemčina');
