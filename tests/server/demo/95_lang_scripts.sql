-- The watch over long scripts and the ends it gives them.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zastaviť', 'Zastavit'), (5, 'Zastaviť', 'Stop'),
  (2, 'Skript %1 beží %2 s', 'Skript %1 běží %2 s'), (5, 'Skript %1 beží %2 s', 'Script %1 has been running for %2 s'),
  (2, 'Skript %1 bol zastavený na riadku %2.', 'Skript %1 byl zastaven na řádku %2.'),
  (5, 'Skript %1 bol zastavený na riadku %2.', 'Script %1 was stopped at line %2.'),
  (2, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Nedostatek paměti: skript %1 byl ukončen na řádku %2.'),
  (5, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Out of memory: script %1 was ended at line %2.');

-- A report template's script refused a file outside the client's folders.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Skript šablóny zostavy nesmie zapisovať do súboru %1: zapisovať smie len do priečinkov údajov a vyrovnávacej pamäte programu.',
      'Skript šablony sestavy nesmí zapisovat do souboru %1: zapisovat smí jen do složek dat a mezipaměti programu.'),
  (5, 'Skript šablóny zostavy nesmie zapisovať do súboru %1: zapisovať smie len do priečinkov údajov a vyrovnávacej pamäte programu.',
      'A report template''s script may not write the file %1: it may write only into the program''s data and cache folders.');

-- What the interpreter's compiler reports in English, as the action editor
-- and the stored scripts' messages look it up: the names it quotes stand as
-- %1, %2 (more of its messages are with the report designer's).
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Text after the end of the script', 'Text za koncom skriptu'), (2, 'Text after the end of the script', 'Text za koncem skriptu'),
  (1, '''%1'' expected but ''%2'' found', 'Očakáva sa ''%1'', nájdené ''%2'''), (2, '''%1'' expected but ''%2'' found', 'Očekává se ''%1'', nalezeno ''%2'''),
  (1, 'Identifier expected but ''%1'' found', 'Očakáva sa identifikátor, nájdené ''%1'''), (2, 'Identifier expected but ''%1'' found', 'Očekává se identifikátor, nalezeno ''%1'''),
  (1, 'Expression expected but ''%1'' found', 'Očakáva sa výraz, nájdené ''%1'''), (2, 'Expression expected but ''%1'' found', 'Očekává se výraz, nalezeno ''%1'''),
  (1, 'Unknown type ''%1''', 'Neznámy typ ''%1'''), (2, 'Unknown type ''%1''', 'Neznámý typ ''%1'''),
  (1, 'Left side cannot be assigned to', 'Ľavej strane sa nedá priradiť'), (2, 'Left side cannot be assigned to', 'Levé straně nelze přiřadit'),
  (1, 'Variable required', 'Očakáva sa premenná'), (2, 'Variable required', 'Očekává se proměnná');
