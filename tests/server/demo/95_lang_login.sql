-- The login's own texts (its status lines and its refusal of a wrong password)
-- in the interface languages 1 to 4: the client shows the same words before a
-- translation can be read, and these rows once the session has read them. The
-- Czech rows of the loads are in 46_lang_admin.sql.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Starting session ...', 'Spúšťam reláciu ...'),
  (3, 'Starting session ...', 'Sitzung wird gestartet ...'),
  (4, 'Starting session ...', 'Munkamenet indítása ...'),
  (1, 'Session up.', 'Relácia beží.'),
  (3, 'Session up.', 'Sitzung läuft.'),
  (4, 'Session up.', 'A munkamenet fut.'),
  (1, 'Can''t logon, wrong user name or password.', 'Prihlásenie zlyhalo, nesprávne meno alebo heslo.'),
  (2, 'Can''t logon, wrong user name or password.', 'Přihlášení selhalo, nesprávné jméno nebo heslo.'),
  (3, 'Can''t logon, wrong user name or password.', 'Anmeldung fehlgeschlagen, falscher Benutzername oder falsches Passwort.'),
  (4, 'Can''t logon, wrong user name or password.', 'Sikertelen bejelentkezés, hibás felhasználónév vagy jelszó.'),
  (1, 'Can''t load %1 from the server. Please try again.', 'Zo servera sa nepodarilo načítať %1. Skúste to znova.'),
  (3, 'Can''t load %1 from the server. Please try again.', '%1 konnten nicht vom Server geladen werden. Bitte versuchen Sie es erneut.'),
  (4, 'Can''t load %1 from the server. Please try again.', 'Nem sikerült betölteni a szerverről: %1. Kérjük, próbálja újra.'),
  (1, 'the record types', 'typy záznamov'),
  (3, 'the record types', 'Die Datensatztypen'),
  (4, 'the record types', 'a rekordtípusok'),
  (1, 'the lookup lists', 'číselníky'),
  (3, 'the lookup lists', 'Die Auswahllisten'),
  (4, 'the lookup lists', 'a választólisták'),
  (1, 'the grid definitions', 'definície zoznamov'),
  (3, 'the grid definitions', 'Die Listendefinitionen'),
  (4, 'the grid definitions', 'a listadefiníciók'),
  (1, 'Loading records types ...', 'Načítavam typy záznamov ...'),
  (3, 'Loading records types ...', 'Datensatztypen werden geladen ...'),
  (4, 'Loading records types ...', 'Rekordtípusok betöltése ...'),
  (1, 'Loading list ...', 'Načítavam číselníky ...'),
  (3, 'Loading list ...', 'Auswahllisten werden geladen ...'),
  (4, 'Loading list ...', 'Választólisták betöltése ...'),
  (1, 'Loading workplace ...', 'Načítavam pracovisko ...'),
  (3, 'Loading workplace ...', 'Arbeitsplatz wird geladen ...'),
  (4, 'Loading workplace ...', 'Munkahely betöltése ...'),
  (1, 'Done.', 'Hotovo.'),
  (3, 'Done.', 'Fertig.'),
  (4, 'Done.', 'Kész.');
