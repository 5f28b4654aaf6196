-- demo_types: 250 rows, one column of each kind, with NULLs spread over them.
SET NAMES utf8mb4;

INSERT INTO demo_types (id, n_int, n_big, n_dec, n_double, d_date, d_datetime, t_text, s_name, b_blob)
SELECT
  seq,
  IF(seq % 10 = 0, NULL, CAST(seq AS SIGNED) * 3 - 100),
  IF(seq % 11 = 0, NULL, seq * 10000000000),
  IF(seq % 15 = 0, NULL, seq * 12.345),
  IF(seq % 12 = 0, NULL, seq / 8),
  IF(seq % 20 = 0, NULL, DATE('2020-01-01') + INTERVAL seq DAY),
  IF(seq % 25 = 0, NULL, TIMESTAMP('2021-03-01 08:00:00') + INTERVAL seq * 97 MINUTE),
  IF(seq % 30 = 0, NULL, CONCAT('Riadok ', seq, ' – ľščťžýáíé')),
  CONCAT('Položka ', LPAD(seq, 3, '0')),
  IF(seq % 50 = 0, NULL, UNHEX(CONCAT(LPAD(HEX(seq), 2, '0'), '00FF')))
FROM seq_1_to_250;
