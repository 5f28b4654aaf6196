-- What the action editor says when the script in it compiles.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Compiled without errors.', 'Preložené bez chýb.'),
  (2, 'Compiled without errors.', 'Přeloženo bez chyb.');
