-- What the script compiler says of a script that does not compile, as the
-- action editor and the report designer look it up: the quoted names stand
-- as '%1', '%2'.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (1, '''%1'' expected but ''%2'' found', 'Očakáva sa ''%1'', no je tu ''%2'''),
  (2, '''%1'' expected but ''%2'' found', 'Očekává se ''%1'', ale je zde ''%2'''),
  (1, '''%1'' expected but end of text found', 'Očakáva sa ''%1'', no text skončil'),
  (2, '''%1'' expected but end of text found', 'Očekává se ''%1'', ale text skončil'),
  (1, '''%1'' expected but number found', 'Očakáva sa ''%1'', no je tu číslo'),
  (2, '''%1'' expected but number found', 'Očekává se ''%1'', ale je zde číslo'),
  (1, '''%1'' expected but string found', 'Očakáva sa ''%1'', no je tu reťazec'),
  (2, '''%1'' expected but string found', 'Očekává se ''%1'', ale je zde řetězec'),
  (1, '''%1'' expected', 'Očakáva sa ''%1'''),
  (2, '''%1'' expected', 'Očekává se ''%1'''),
  (1, 'Expression expected but ''%1'' found', 'Očakáva sa výraz, no je tu ''%1'''),
  (2, 'Expression expected but ''%1'' found', 'Očekává se výraz, ale je zde ''%1'''),
  (1, 'Expression expected but end of text found', 'Očakáva sa výraz, no text skončil'),
  (2, 'Expression expected but end of text found', 'Očekává se výraz, ale text skončil'),
  (1, 'Identifier expected but ''%1'' found', 'Očakáva sa identifikátor, no je tu ''%1'''),
  (2, 'Identifier expected but ''%1'' found', 'Očekává se identifikátor, ale je zde ''%1'''),
  (1, 'Declaration or ''%1'' expected but ''%2'' found', 'Očakáva sa deklarácia alebo ''%1'', no je tu ''%2'''),
  (2, 'Declaration or ''%1'' expected but ''%2'' found', 'Očekává se deklarace nebo ''%1'', ale je zde ''%2'''),
  (1, 'Unknown type ''%1''', 'Neznámy typ ''%1'''),
  (2, 'Unknown type ''%1''', 'Neznámý typ ''%1'''),
  (1, 'Unsatisfied forward declaration: ''%1''', 'Dopredu deklarovaná rutina nemá telo: ''%1'''),
  (2, 'Unsatisfied forward declaration: ''%1''', 'Dopředu deklarovaná rutina nemá tělo: ''%1'''),
  (1, 'Unterminated string', 'Neukončený reťazec'),
  (2, 'Unterminated string', 'Neukončený řetězec'),
  (1, 'Unterminated comment', 'Neukončený komentár'),
  (2, 'Unterminated comment', 'Neukončený komentář'),
  (1, 'Unexpected character ''%1''', 'Nečakaný znak ''%1'''),
  (2, 'Unexpected character ''%1''', 'Neočekávaný znak ''%1'''),
  (1, 'Invalid number', 'Neplatné číslo'),
  (2, 'Invalid number', 'Neplatné číslo'),
  (1, 'Number too large', 'Príliš veľké číslo'),
  (2, 'Number too large', 'Příliš velké číslo'),
  (1, 'Invalid character code', 'Neplatný kód znaku'),
  (2, 'Invalid character code', 'Neplatný kód znaku'),
  (1, 'Expression has no value', 'Výraz nemá hodnotu'),
  (2, 'Expression has no value', 'Výraz nemá hodnotu'),
  (1, 'Text after the end of the script', 'Text za koncom skriptu'),
  (2, 'Text after the end of the script', 'Text za koncem skriptu');

-- More faults than a message lists.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, '… a ďalšie chyby: %1', '… a další chyby: %1'), (5, '… a ďalšie chyby: %1', '… and more errors: %1');
