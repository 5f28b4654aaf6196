-- What a number field says of a text that is no number by the user's number
-- settings, in Czech and English.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Neplatné číslo', 'Neplatné číslo'),           (5, 'Neplatné číslo', 'Invalid number');
