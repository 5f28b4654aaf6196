-- The windows a report template's script opens while its report is prepared.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Upozornenie', 'Upozornění'), (5, 'Upozornenie', 'Warning'),
  (2, 'Chyba', 'Chyba'), (5, 'Chyba', 'Error'),
  (2, 'Informácia', 'Informace'), (5, 'Informácia', 'Information'),
  (2, 'Potvrdenie', 'Potvrzení'), (5, 'Potvrdenie', 'Confirmation'),
  (2, 'Prerušiť', 'Přerušit'), (5, 'Prerušiť', 'Abort'),
  (2, 'Opakovať', 'Opakovat'), (5, 'Opakovať', 'Retry'),
  (2, 'Ignorovať', 'Ignorovat'), (5, 'Ignorovať', 'Ignore');
