-- Texts of the calendar, the record forms and the dialogs that a new user
-- met untranslated or missing, in Czech and English (Slovak is the key).
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.', 'Produkt bez typu nemá parametry. Vyberte typ produktu a uložte kartu.'),
  (5, 'Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.', 'A product without a type has no parameters. Choose the product type and save the record.'),
  (2, 'Vyberte aspoň jeden štítok.', 'Vyberte alespoň jeden štítek.'),
  (5, 'Vyberte aspoň jeden štítok.', 'Choose at least one tag.');
