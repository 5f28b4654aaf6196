-- The progress of a report's preparation and its cancelling.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Pripravuje sa zostava: strana %1', 'Připravuje se sestava: strana %1'),
  (5, 'Pripravuje sa zostava: strana %1', 'Preparing the report: page %1'),
  (2, 'Príprava náhľadu bola zrušená.', 'Příprava náhledu byla zrušena.'),
  (5, 'Príprava náhľadu bola zrušená.', 'The preview was cancelled.');
