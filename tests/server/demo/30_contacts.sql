-- Contacts: 400 generated people (deterministic) with Slovak and Czech names.
SET NAMES utf8mb4;

INSERT INTO crm_contact (id, company_id, title, name, surname, position, email, phone, mobile, city,
                         birth_date, note, is_active, owner_id, created_date)
SELECT
  CONCAT('B0000000-0000-4000-8000-', LPAD(seq, 12, '0')),
  IF(seq % 37 = 0, NULL, CONCAT('C0000000-0000-4000-8000-', LPAD(1 + seq % 300, 12, '0'))),
  ELT(1 + seq % 6, NULL, 'Ing.', NULL, 'Mgr.', 'JUDr.', 'Bc.'),
  IF(seq % 25 < 13,
     ELT(1 + seq % 25, 'Ján', 'Peter', 'Jozef', 'Michal', 'Tomáš', 'Ľubomír', 'Štefan', 'Dušan',
         'Matúš', 'Jiří', 'Oldřich', 'Ondřej', 'Róbert'),
     ELT(seq % 25 - 12, 'Mária', 'Anna', 'Zuzana', 'Katarína', 'Jana', 'Ľudmila', 'Eva',
         'Alžbeta', 'Božena', 'Žaneta', 'Šárka', 'Kateřina')),
  IF(seq % 25 < 13,
     ELT(1 + (seq DIV 25) % 16, 'Novák', 'Kováč', 'Horváth', 'Varga', 'Tóth', 'Nagy', 'Baláž',
         'Szabó', 'Molnár', 'Čížek', 'Dvořák', 'Šťastný', 'Ďurica', 'Lukáč', 'Řehák', 'Krajčír'),
     ELT(1 + (seq DIV 25) % 16, 'Nováková', 'Kováčová', 'Horváthová', 'Vargová', 'Tóthová',
         'Nagyová', 'Balážová', 'Szabóová', 'Molnárová', 'Čížková', 'Dvořáková', 'Šťastná',
         'Ďuricová', 'Lukáčová', 'Řeháková', 'Krajčírová')),
  ELT(1 + seq % 8, 'konateľ', 'obchodný riaditeľ', 'účtovníčka', 'nákupca', 'technik',
      'asistentka', 'vedúci skladu', NULL),
  CONCAT('kontakt', seq, '@example.sk'),
  IF(seq % 3 = 0, NULL, CONCAT('+421 2 ', LPAD((seq * 4513) % 10000000, 7, '0'))),
  CONCAT('+421 90', LPAD((seq * 7793) % 10000000, 7, '0')),
  ELT(1 + seq % 12, 'Bratislava', 'Košice', 'Prešov', 'Žilina', 'Banská Bystrica', 'Nitra',
      'Trnava', 'Trenčín', 'Brno', 'Praha', 'Ostrava', 'Plzeň'),
  IF(seq % 4 = 0, NULL, DATE('1960-01-01') + INTERVAL (seq * 97) % 15000 DAY),
  IF(seq % 5 = 0, CONCAT('Poznámka: stretnutie č. ', seq), NULL),
  IF(seq % 30 = 0, 0, 1),
  ELT(1 + seq % 3, 'A0000000-0000-4000-8000-000000000001', 'A0000000-0000-4000-8000-000000000002',
      'A0000000-0000-4000-8000-000000000003'),
  TIMESTAMP('2018-02-01 09:00:00') + INTERVAL seq * 2 DAY
FROM seq_1_to_400;

INSERT INTO crm_contact (id, company_id, name, surname, email, note, owner_id, created_date) VALUES
  ('B0000000-0000-4000-8000-000000000901', 'C0000000-0000-4000-8000-000000000902', 'Seán', 'O''Brien', 'sean@obrien.sk', 'Priezvisko s apostrofom', 'A0000000-0000-4000-8000-000000000002', '2019-08-01 09:00:00'),
  ('B0000000-0000-4000-8000-000000000902', 'C0000000-0000-4000-8000-000000000901', 'Jozef "Dodo"', 'Mrkvička', 'dodo@knihy.sk', 'Meno s úvodzovkami', 'A0000000-0000-4000-8000-000000000002', '2019-08-02 09:00:00'),
  ('B0000000-0000-4000-8000-000000000903', 'C0000000-0000-4000-8000-000000000904', 'Ľudovít', 'Back\\Slash', NULL, 'Priezvisko so spätnou lomkou', 'A0000000-0000-4000-8000-000000000003', '2019-08-03 09:00:00'),
  ('B0000000-0000-4000-8000-000000000904', 'C0000000-0000-4000-8000-000000000903', 'Percento', '100% Istý', NULL, 'Priezvisko s percentom', 'A0000000-0000-4000-8000-000000000003', '2019-08-04 09:00:00');
