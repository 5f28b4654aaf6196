-- Texts of a part of the program (PDF writing, the server's requests, the
-- Excel exports) that cannot be loaded, in Czech and English (Slovak is the key).
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Súčasť programu %1 sa nedá načítať (%2). Preinštalujte program.', 'Součást programu %1 nelze načíst (%2). Přeinstalujte program.'),
  (5, 'Súčasť programu %1 sa nedá načítať (%2). Preinštalujte program.', 'The program part %1 cannot be loaded (%2). Reinstall the program.'),
  (2, 'priečinok programu nie je známy', 'složka programu není známa'),
  (5, 'priečinok programu nie je známy', 'the program''s folder is not known'),
  (2, 'súbor nie je modul programu', 'soubor není modul programu'),
  (5, 'súbor nie je modul programu', 'the file is no module of the program'),
  (2, 'modul je z inej verzie programu', 'modul je z jiné verze programu'),
  (5, 'modul je z inej verzie programu', 'the module is of another version of the program');
