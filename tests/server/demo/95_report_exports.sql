-- The report exports: their refusals and what they ask.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Šablóna zostavy %1 sa nedá prečítať', 'Šablonu sestavy %1 nelze přečíst'),
  (5, 'Šablóna zostavy %1 sa nedá prečítať', 'The report template %1 cannot be read'),
  (2, 'Zostava je príliš veľká pre hárok Excel 2007 +', 'Sestava je příliš velká pro list Excel 2007 +'),
  (5, 'Zostava je príliš veľká pre hárok Excel 2007 +', 'The report is too large for an Excel 2007 + sheet');

-- The save dialogs' filters and caption.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'PDF súbor|*.pdf', 'Soubor PDF|*.pdf'), (5, 'PDF súbor|*.pdf', 'PDF file|*.pdf'),
  (2, 'Dokument MS Excel|*.xls', 'Dokument MS Excel|*.xls'), (5, 'Dokument MS Excel|*.xls', 'MS Excel workbook|*.xls'),
  (2, 'Dokument RTF|*.rtf', 'Dokument RTF|*.rtf'), (5, 'Dokument RTF|*.rtf', 'RTF document|*.rtf'),
  (2, 'Uložiť ako ...', 'Uložit jako ...'), (5, 'Uložiť ako ...', 'Save as ...');
