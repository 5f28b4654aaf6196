-- The watch over long scripts and the ends it gives them.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zastaviť', 'Zastavit'), (5, 'Zastaviť', 'Stop'),
  (2, 'Skript %1 beží %2 s', 'Skript %1 běží %2 s'), (5, 'Skript %1 beží %2 s', 'Script %1 has been running for %2 s'),
  (2, 'Skript %1 bol zastavený na riadku %2.', 'Skript %1 byl zastaven na řádku %2.'),
  (5, 'Skript %1 bol zastavený na riadku %2.', 'Script %1 was stopped at line %2.'),
  (2, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Nedostatek paměti: skript %1 byl ukončen na řádku %2.'),
  (5, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Out of memory: script %1 was ended at line %2.');

-- A report template's script refused a file outside its own folder.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Skript šablóny zostavy nesmie zapisovať do súboru %1: zapisovať smie len do svojho priečinka %2.',
      'Skript šablony sestavy nesmí zapisovat do souboru %1: zapisovat smí jen do své složky %2.'),
  (5, 'Skript šablóny zostavy nesmie zapisovať do súboru %1: zapisovať smie len do svojho priečinka %2.',
      'A report template''s script may not write the file %1: it may write only into its own folder %2.');

-- What the interpreter's compiler reports in English, as the action editor
-- and the stored scripts' messages look it up (the rest of its messages are
-- with the compiler's own rows).
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Left side cannot be assigned to', 'Ľavej strane sa nedá priradiť'), (2, 'Left side cannot be assigned to', 'Levé straně nelze přiřadit'),
  (1, 'Variable required', 'Očakáva sa premenná'), (2, 'Variable required', 'Očekává se proměnná');

-- What ends a script, as its host and the report's messages tell it: the
-- stop button of a box shown again and again, a text past the limit, and
-- the interpreter's own words inside "Chyba skriptu šablóny v ...".
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zastaviť skript', 'Zastavit skript'), (5, 'Zastaviť skript', 'Stop the script'),
  (2, 'Skript %1 bol ukončený na riadku %2: %3', 'Skript %1 byl ukončen na řádku %2: %3'),
  (5, 'Skript %1 bol ukončený na riadku %2: %3', 'Script %1 was ended at line %2: %3'),
  (1, 'Out of memory', 'Nedostatok pamäte'), (2, 'Out of memory', 'Nedostatek paměti'),
  (1, 'Script stopped', 'Skript bol zastavený'), (2, 'Script stopped', 'Skript byl zastaven'),
  (1, 'Script ran out of its instruction budget', 'Skript vyčerpal povolený počet krokov'),
  (2, 'Script ran out of its instruction budget', 'Skript vyčerpal povolený počet kroků'),
  (1, 'String longer than 64 M characters', 'Reťazec dlhší ako 64 M znakov'),
  (2, 'String longer than 64 M characters', 'Řetězec delší než 64 M znaků'),
  (1, 'Cannot make a visible window modal', 'Zobrazené okno sa nedá zobraziť modálne'),
  (2, 'Cannot make a visible window modal', 'Zobrazené okno nelze zobrazit modálně');
