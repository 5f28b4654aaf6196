-- What a report template names and its report does not have (a data
-- source, a field, a band an aggregate reads, a variable, a function),
-- said by the report window and the designer's status, in Czech and English.
SET NAMES utf8mb4;

INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, 'Zostava nemá zdroj údajov %1', 'Sestava nemá zdroj dat %1'),
  (5, 'Zostava nemá zdroj údajov %1', 'The report has no data source %1'),
  (2, 'Zdroj údajov %1 nemá pole %2', 'Zdroj dat %1 nemá pole %2'),
  (5, 'Zdroj údajov %1 nemá pole %2', 'The data source %1 has no field %2'),
  (2, 'Zostava nemá pás %1', 'Sestava nemá pás %1'),
  (5, 'Zostava nemá pás %1', 'The report has no band %1'),
  (2, 'Zostava nemá premennú %1', 'Sestava nemá proměnnou %1'),
  (5, 'Zostava nemá premennú %1', 'The report has no variable %1'),
  (2, 'Zostava nepozná funkciu %1', 'Sestava nezná funkci %1'),
  (5, 'Zostava nepozná funkciu %1', 'The report does not know the function %1');

-- The report window says the first few of many engine warnings and how many more.
INSERT INTO crm_lang_text (language_id, s, t) VALUES
  (2, '… a ďalšie upozornenia (%1)', '… a další upozornění (%1)'),
  (5, '… a ďalšie upozornenia (%1)', '… and %1 more warnings');
