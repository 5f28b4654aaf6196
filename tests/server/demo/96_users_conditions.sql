-- Texts of forms that cannot be saved, of a company's logo, of grid groups and of reports
-- that need a record, in Czech and English (Slovak is the key).
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zmeny sa neuložia: %1', 'Změny se neuloží: %1'),
  (5, 'Zmeny sa neuložia: %1', 'The changes will not be saved: %1'),
  (2, 'Obrázok sa nedá použiť: formulár neurčuje priečinok obrázkov.', 'Obrázek nelze použít: formulář neurčuje složku obrázků.'),
  (5, 'Obrázok sa nedá použiť: formulár neurčuje priečinok obrázkov.', 'The picture cannot be used: the form names no picture folder.'),
  (2, 'Obrázok %1 sa nepodarilo skopírovať do priečinka %2: %3', 'Obrázek %1 se nepodařilo zkopírovat do složky %2: %3'),
  (5, 'Obrázok %1 sa nepodarilo skopírovať do priečinka %2: %3', 'The picture %1 could not be copied into the folder %2: %3'),
  (2, 'priečinok sa nedá vytvoriť', 'složku nelze vytvořit'),
  (5, 'priečinok sa nedá vytvoriť', 'the folder cannot be made'),
  (2, '(%1 na tejto strane)', '(%1 na této stránce)'),
  (5, '(%1 na tejto strane)', '(%1 on this page)'),
  (2, 'Zostava „%1“ sa tlačí pre jeden záznam: spustite ju z karty toho záznamu.', 'Sestava „%1“ se tiskne pro jeden záznam: spusťte ji z karty toho záznamu.'),
  (5, 'Zostava „%1“ sa tlačí pre jeden záznam: spustite ju z karty toho záznamu.', 'The report "%1" prints one record: run it from that record''s form.'),
  (2, 'Prenos bol zrušený.', 'Přenos byl zrušen.'),
  (5, 'Prenos bol zrušený.', 'The transfer was cancelled.');
