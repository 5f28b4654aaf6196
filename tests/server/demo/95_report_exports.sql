-- The report exports: their refusals and what they ask.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Šablóna zostavy %1 sa nedá prečítať', 'Šablonu sestavy %1 nelze přečíst'),
  (5, 'Šablóna zostavy %1 sa nedá prečítať', 'The report template %1 cannot be read'),
  (2, 'Zostava je príliš veľká pre hárok Excel 2007 +', 'Sestava je příliš velká pro list Excel 2007 +'),
  (5, 'Zostava je príliš veľká pre hárok Excel 2007 +', 'The report is too large for an Excel 2007 + sheet');
