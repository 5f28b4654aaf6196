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
  (2, 'Náhľad bol zrušený v dialógu zostavy.', 'Náhled byl zrušen v dialogu sestavy.'), (5, 'Náhľad bol zrušený v dialógu zostavy.', 'The preview was cancelled in the report''s dialog.'),
  (2, 'Objekty', 'Objekty'), (5, 'Objekty', 'Objects'),
  (2, 'Upraviť text…', 'Upravit text…'), (5, 'Upraviť text…', 'Edit text…'),
  (2, 'Písmo…', 'Písmo…'), (5, 'Písmo…', 'Font…');

-- What the template's interpreter reports in English, as the designer's
-- message list looks it up: the names it quotes stand as %1, %2.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, 'Unknown identifier ''%1''', 'Neznámy identifikátor ''%1'''), (2, 'Unknown identifier ''%1''', 'Neznámý identifikátor ''%1'''),
  (1, 'Undeclared identifier ''%1''', 'Nedeklarovaný identifikátor ''%1'''), (2, 'Undeclared identifier ''%1''', 'Nedeklarovaný identifikátor ''%1'''),
  (1, 'Duplicate identifier ''%1''', 'Duplicitný identifikátor ''%1'''), (2, 'Duplicate identifier ''%1''', 'Duplicitní identifikátor ''%1'''),
  (1, 'Unknown member ''%1'' of class ''%2''', 'Neznámy člen ''%1'' triedy ''%2'''), (2, 'Unknown member ''%1'' of class ''%2''', 'Neznámý člen ''%1'' třídy ''%2'''),
  (1, 'Incompatible types: ''%1'' and ''%2''', 'Nekompatibilné typy: ''%1'' a ''%2'''), (2, 'Incompatible types: ''%1'' and ''%2''', 'Nekompatibilní typy: ''%1'' a ''%2'''),
  (1, 'Operator not applicable to ''%1'' and ''%2''', 'Operátor sa nedá použiť na ''%1'' a ''%2'''), (2, 'Operator not applicable to ''%1'' and ''%2''', 'Operátor nelze použít na ''%1'' a ''%2'''),
  (1, 'Property ''%1'' is read-only', 'Vlastnosť ''%1'' sa dá len čítať'), (2, 'Property ''%1'' is read-only', 'Vlastnost ''%1'' je jen ke čtení'),
  (1, 'Not enough parameters', 'Málo parametrov'), (2, 'Not enough parameters', 'Málo parametrů'),
  (1, 'Too many parameters', 'Priveľa parametrov'), (2, 'Too many parameters', 'Příliš mnoho parametrů'),
  (1, 'Statement expected', 'Očakáva sa príkaz'), (2, 'Statement expected', 'Očekává se příkaz');
