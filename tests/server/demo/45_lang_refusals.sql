-- The translations of why a file, an archive or a download was refused or
-- stopped (spreadsheet import, self-update): Czech (2) and English (5) of
-- their Slovak source texts.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'obsahuje definíciu typu dokumentu (DOCTYPE), ktorú zošit nesmie mať', 'obsahuje definici typu dokumentu (DOCTYPE), kterou sešit nesmí mít'), (5, 'obsahuje definíciu typu dokumentu (DOCTYPE), ktorú zošit nesmie mať', 'holds a document type declaration (DOCTYPE), which a workbook must not have'),
  (2, 'text alebo značka dlhšia ako %1 bajtov', 'text nebo značka delší než %1 bajtů'), (5, 'text alebo značka dlhšia ako %1 bajtov', 'a text or tag longer than %1 bytes'),
  (2, 'prvky vnorené hlbšie ako %1', 'prvky vnořené hlouběji než %1'), (5, 'prvky vnorené hlbšie ako %1', 'elements nested deeper than %1'),
  (2, 'čítanie bolo zrušené', 'čtení bylo zrušeno'), (5, 'čítanie bolo zrušené', 'the read was cancelled'),
  (2, 'XML sa končí predčasne (riadok %1)', 'XML končí předčasně (řádek %1)'), (5, 'XML sa končí predčasne (riadok %1)', 'the XML ends early (line %1)'),
  (2, 'chybné XML na riadku %1, v stĺpci %2', 'chybné XML na řádku %1, ve sloupci %2'), (5, 'chybné XML na riadku %1, v stĺpci %2', 'malformed XML in line %1, column %2'),
  (2, 'nepodporovaná kompresia', 'nepodporovaná komprese'), (5, 'nepodporovaná kompresia', 'unsupported compression'),
  (2, 'Archív aktualizácie obsahuje položku, ktorá nie je súbor ani priečinok: %1', 'Archiv aktualizace obsahuje položku, která není soubor ani složka: %1'), (5, 'Archív aktualizácie obsahuje položku, ktorá nie je súbor ani priečinok: %1', 'The update archive holds an entry that is neither a file nor a folder: %1'),
  (2, 'Sťahovanie aktualizácie %1 bolo zrušené.', 'Stahování aktualizace %1 bylo zrušeno.'), (5, 'Sťahovanie aktualizácie %1 bolo zrušené.', 'The download of the update %1 was cancelled.');
