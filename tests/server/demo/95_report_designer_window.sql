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

-- What the template's interpreter and the report engine report in English,
-- as the designer's message list looks them up: the names they mean stand
-- as %1, %2.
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
  (1, 'Statement expected', 'Očakáva sa príkaz'), (2, 'Statement expected', 'Očekává se příkaz'),
  (1, 'Band %1 of an aggregate is not known', 'Pásmo %1 agregačnej funkcie nie je známe'), (2, 'Band %1 of an aggregate is not known', 'Pásmo %1 agregační funkce není známé'),
  (1, 'Data source %1 is not known', 'Zdroj údajov %1 nie je známy'), (2, 'Data source %1 is not known', 'Zdroj dat %1 není známý'),
  (1, 'Unknown name %1 printed as nothing', 'Neznámy názov %1 sa netlačí'), (2, 'Unknown name %1 printed as nothing', 'Neznámý název %1 se netiskne'),
  (1, 'Function %1 is not known; its part of the text is left out', 'Funkcia %1 nie je známa; jej časť textu sa vynecháva'), (2, 'Function %1 is not known; its part of the text is left out', 'Funkce %1 není známá; její část textu se vynechává'),
  (1, 'Data source %1 of band %2 is not known; the band is skipped', 'Zdroj údajov %1 pásma %2 nie je známy; pásmo sa vynecháva'), (2, 'Data source %1 of band %2 is not known; the band is skipped', 'Zdroj dat %1 pásma %2 není známý; pásmo se vynechává'),
  (1, 'Group footer %1 has no group header; skipped', 'Päta skupiny %1 nemá hlavičku skupiny; vynecháva sa'), (2, 'Group footer %1 has no group header; skipped', 'Zápatí skupiny %1 nemá záhlaví skupiny; vynechává se'),
  (1, 'Picture %1 could not be read', 'Obrázok %1 sa nepodarilo prečítať'), (2, 'Picture %1 could not be read', 'Obrázek %1 se nepodařilo přečíst'),
  (1, 'Sub-report %1 names the page %2, which the template does not have', 'Podzostava %1 odkazuje na stránku %2, ktorú šablóna nemá'), (2, 'Sub-report %1 names the page %2, which the template does not have', 'Podsestava %1 odkazuje na stránku %2, kterou šablona nemá');
