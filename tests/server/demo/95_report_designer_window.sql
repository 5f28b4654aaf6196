-- The report designer's window: its font dialog, the question before a
-- save over a template someone else changed, and its closing key.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Písmo:', 'Písmo:'),                           (5, 'Písmo:', 'Font:'),
  (2, 'Veľkosť:', 'Velikost:'),                      (5, 'Veľkosť:', 'Size:'),
  (2, 'Štýl:', 'Styl:'),                             (5, 'Štýl:', 'Style:'),
  (2, 'Prečiarknuté', 'Přeškrtnuté'),                (5, 'Prečiarknuté', 'Strikeout'),
  (2, 'Šablónu medzitým uložil niekto iný: %1', 'Šablonu mezitím uložil někdo jiný: %1'), (5, 'Šablónu medzitým uložil niekto iný: %1', 'Someone else saved the template meanwhile: %1'),
  (2, 'Prepísať ju vašimi zmenami, načítať ju znova (vaše zmeny sa stratia), alebo zrušiť?', 'Přepsat ji vašimi změnami, načíst ji znovu (vaše změny se ztratí), nebo zrušit?'), (5, 'Prepísať ju vašimi zmenami, načítať ju znova (vaše zmeny sa stratia), alebo zrušiť?', 'Overwrite it with your changes, load it again (your changes are lost), or cancel?'),
  (2, 'Prepísať', 'Přepsat'),                        (5, 'Prepísať', 'Overwrite'),
  (2, 'Načítať znova', 'Načíst znovu'),              (5, 'Načítať znova', 'Load again'),
  (2, 'Šablóna je znova načítaná: ', 'Šablona je znovu načtena: '), (5, 'Šablóna je znova načítaná: ', 'The template was loaded again: '),
  (2, 'Náhľad bol zrušený v dialógu zostavy.', 'Náhled byl zrušen v dialogu sestavy.'), (5, 'Náhľad bol zrušený v dialógu zostavy.', 'The preview was cancelled in the report''s dialog.');
