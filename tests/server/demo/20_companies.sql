-- Companies: 300 generated rows (deterministic) plus a few with awkward names
-- (quotes, apostrophe, backslash, %, characters beyond the BMP).
SET NAMES utf8mb4;

INSERT INTO crm_company (id, name, ico, dic, ic_dph, street, city, zip, country, c_work_city,
                         phone, email, web, note, turnover, employees, is_active, owner_id,
                         created_date, modified_date)
SELECT
  CONCAT('C0000000-0000-4000-8000-', LPAD(seq, 12, '0')),
  CONCAT(ELT(1 + seq % 20, 'Stavebniny', 'Autoservis', 'Pekáreň', 'Strojárne', 'Drevovýroba',
             'Účtovníctvo', 'Kvetinárstvo', 'Železiarstvo', 'Tlačiareň', 'Elektro', 'Cestovná kancelária',
             'Mliekareň', 'Sklenárstvo', 'Záhradníctvo', 'Čistiareň', 'Pivovar', 'Lekáreň', 'Vinárstvo',
             'Kováčstvo', 'Stolárstvo'),
         ' ',
         ELT(1 + (seq DIV 20) % 15, 'Horák', 'Dvořák', 'Kučera', 'Šimek', 'Čermák', 'Ďurica', 'Ľupták',
             'Žiak', 'Babiak', 'Nováček', 'Hruška', 'Řezníček', 'Tóth', 'Gašpar', 'Šťastný'),
         ' ',
         ELT(1 + seq % 4, 's.r.o.', 'a.s.', 'spol. s r.o.', 'v.o.s.')),
  LPAD(31000000 + (seq * 7919) % 1000000, 8, '0'),
  CONCAT('20', LPAD(20000000 + (seq * 104729) % 10000000, 8, '0')),
  IF(seq % 3 = 0, NULL, CONCAT('SK20', LPAD(20000000 + (seq * 104729) % 10000000, 8, '0'))),
  CONCAT(ELT(1 + seq % 10, 'Hlavná', 'Štúrova', 'Námestie SNP', 'Dlhá', 'Krátka', 'Mierová',
             'Šafárikova', 'Jesenského', 'Palackého', 'Zámocká'), ' ', 1 + seq % 97),
  ELT(1 + seq % 17, 'Bratislava', 'Košice', 'Prešov', 'Žilina', 'Banská Bystrica', 'Nitra', 'Trnava',
      'Trenčín', 'Martin', 'Poprad', 'Zvolen', 'Brno', 'Praha', 'Ostrava', 'Olomouc',
      'České Budějovice', 'Plzeň'),
  LPAD(80000 + (seq * 37) % 20000, 5, '0'),
  IF(seq % 17 >= 11, 'Česká republika', 'Slovensko'),
  IF(seq % 5 = 0, ELT(1 + seq % 4, 'Bratislava', 'Košice', 'Brno', 'Žilina'), NULL),
  CONCAT('+421 9', LPAD((seq * 7907) % 100000000, 8, '0')),
  CONCAT('info', seq, '@firma', seq, '.sk'),
  IF(seq % 4 = 0, NULL, CONCAT('https://www.firma', seq, '.sk')),
  IF(seq % 6 = 0, NULL, CONCAT('Poznámka k firme č. ', seq)),
  IF(seq % 7 = 0, NULL, ROUND((seq * 123457) % 10000000 + (seq % 100) / 100, 2)),
  IF(seq % 9 = 0, NULL, 1 + (seq * 13) % 500),
  IF(seq % 25 = 0, 0, 1),
  ELT(1 + seq % 3, 'A0000000-0000-4000-8000-000000000001', 'A0000000-0000-4000-8000-000000000002',
      'A0000000-0000-4000-8000-000000000003'),
  TIMESTAMP('2018-01-05 08:30:00') + INTERVAL seq * 3 DAY + INTERVAL seq * 17 MINUTE,
  IF(seq % 2 = 0, NULL, TIMESTAMP('2023-06-01 10:00:00') + INTERVAL seq HOUR)
FROM seq_1_to_300;

INSERT INTO crm_company (id, name, ico, street, city, zip, country, phone, email, note, is_active, owner_id, created_date) VALUES
  ('C0000000-0000-4000-8000-000000000901', 'Kníhkupectvo "U Dómu" s.r.o.', '36999001', 'Hlavná 1', 'Košice', '04001', 'Slovensko', '+421 55 600 0001', 'dom@knihy.sk', 'Názov s úvodzovkami', 1, 'A0000000-0000-4000-8000-000000000002', '2019-07-01 09:00:00'),
  ('C0000000-0000-4000-8000-000000000902', 'O''Brien & syn, s.r.o.', '36999002', 'Dlhá 2', 'Bratislava', '81101', 'Slovensko', NULL, NULL, 'Názov s apostrofom', 1, 'A0000000-0000-4000-8000-000000000002', '2019-07-02 09:00:00'),
  ('C0000000-0000-4000-8000-000000000903', 'Zľava 50% a.s.', '36999003', 'Krátka 3', 'Žilina', '01001', 'Slovensko', NULL, NULL, 'Názov s percentom', 1, 'A0000000-0000-4000-8000-000000000003', '2019-07-03 09:00:00'),
  ('C0000000-0000-4000-8000-000000000904', 'Dáta C:\\Archív\\ s.r.o.', '36999004', 'Mierová 4', 'Nitra', '94901', 'Slovensko', NULL, NULL, 'Názov so spätnými lomkami', 1, 'A0000000-0000-4000-8000-000000000003', '2019-07-04 09:00:00'),
  ('C0000000-0000-4000-8000-000000000905', 'Žltý kôň – Ťahúň spol. s r.o.', '36999005', 'Štúrova 5', 'Prešov', '08001', 'Slovensko', NULL, NULL, 'Všetky mäkčene a dĺžne: áäčďéíĺľňóôŕšťúýž ÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ', 1, 'A0000000-0000-4000-8000-000000000001', '2019-07-05 09:00:00'),
  ('C0000000-0000-4000-8000-000000000906', 'Kvetinárstvo 🌷 Ružena', '36999006', 'Zámocká 6', 'Trnava', '91701', 'Slovensko', NULL, NULL, 'Znak mimo BMP', 1, 'A0000000-0000-4000-8000-000000000001', '2019-07-06 09:00:00'),
  ('C0000000-0000-4000-8000-000000000907', 'Příliš žluťoučký kůň a.s.', '26999007', 'Palackého 7', 'Brno', '60200', 'Česká republika', NULL, NULL, 'České znaky: ěščřžýáíéůúňťď', 1, 'A0000000-0000-4000-8000-000000000002', '2019-07-07 09:00:00');
