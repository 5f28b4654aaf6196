-- The watch over long scripts and the ends it gives them.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zastaviť', 'Zastavit'), (5, 'Zastaviť', 'Stop'),
  (2, 'Skript %1 beží %2 s', 'Skript %1 běží %2 s'), (5, 'Skript %1 beží %2 s', 'Script %1 has been running for %2 s'),
  (2, 'Skript %1 bol zastavený na riadku %2.', 'Skript %1 byl zastaven na řádku %2.'),
  (5, 'Skript %1 bol zastavený na riadku %2.', 'Script %1 was stopped at line %2.'),
  (2, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Nedostatek paměti: skript %1 byl ukončen na řádku %2.'),
  (5, 'Nedostatok pamäte: skript %1 bol ukončený na riadku %2.', 'Out of memory: script %1 was ended at line %2.');
