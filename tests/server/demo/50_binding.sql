-- Record binding: columns for every kind of bound control on the company
-- (keyed by GUID) and a branch table keyed by auto-increment, the detail of a
-- company. Lookup status IDs come from the list "company_status".
SET NAMES utf8mb4;

ALTER TABLE crm_company
  ADD COLUMN IF NOT EXISTS status_id VARCHAR(36) NULL,               -- combo box over "company_status"
  ADD COLUMN IF NOT EXISTS founded DATE NULL,                        -- date edit
  ADD COLUMN IF NOT EXISTS call_time TIME NULL,                      -- time edit
  ADD COLUMN IF NOT EXISTS parent_id VARCHAR(36) NULL,               -- lookup edit (record type company)
  ADD COLUMN IF NOT EXISTS parent_name VARCHAR(200) NULL,            -- its text column (write type both)
  ADD COLUMN IF NOT EXISTS logo VARCHAR(255) NULL,                   -- picture: path relative to the cache folder
  ADD COLUMN IF NOT EXISTS is_vip TINYINT NULL,                      -- check box that may be NULL
  ADD COLUMN IF NOT EXISTS is_locked TINYINT NOT NULL DEFAULT 0;

UPDATE crm_company SET
  status_id = ELT(1 + CAST(RIGHT(id, 3) AS UNSIGNED) % 5, 'CS1', 'CS2', 'CS3', 'CS4', NULL),
  founded = IF(CAST(RIGHT(id, 3) AS UNSIGNED) % 3 = 0, NULL,
               DATE('1991-01-01') + INTERVAL CAST(RIGHT(id, 3) AS UNSIGNED) * 41 DAY),
  call_time = IF(CAST(RIGHT(id, 3) AS UNSIGNED) % 4 = 0, NULL,
                 MAKETIME(8 + CAST(RIGHT(id, 3) AS UNSIGNED) % 9, (CAST(RIGHT(id, 3) AS UNSIGNED) * 15) % 60, 0)),
  is_vip = IF(CAST(RIGHT(id, 3) AS UNSIGNED) % 10 = 0, NULL, CAST(RIGHT(id, 3) AS UNSIGNED) % 2);

-- A holding with two daughters, one record locked for editing, one company
-- whose status is no longer in the list and one with a logo.
SET @holding = (SELECT name FROM crm_company WHERE id = 'C0000000-0000-4000-8000-000000000001');
UPDATE crm_company SET parent_id = 'C0000000-0000-4000-8000-000000000001', parent_name = @holding
  WHERE id IN ('C0000000-0000-4000-8000-000000000002', 'C0000000-0000-4000-8000-000000000003');
UPDATE crm_company SET is_locked = 1 WHERE id = 'C0000000-0000-4000-8000-000000000010';
UPDATE crm_company SET status_id = 'CS9-RETIRED' WHERE id = 'C0000000-0000-4000-8000-000000000011';
UPDATE crm_company SET logo = 'logos/kvetinarstvo.png' WHERE id = 'C0000000-0000-4000-8000-000000000906';

CREATE TABLE crm_branch (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  company_id VARCHAR(36) NULL,
  name VARCHAR(200) NOT NULL DEFAULT '',
  city VARCHAR(100) NULL,
  employees INT NULL,
  revenue DECIMAL(15,2) NULL,
  opened DATE NULL,
  opens_at TIME NULL,
  note TEXT NULL,
  is_active TINYINT NOT NULL DEFAULT 1,
  photo VARCHAR(255) NULL,
  status_id VARCHAR(36) NULL,
  is_locked TINYINT NOT NULL DEFAULT 0,
  KEY (company_id)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO crm_branch (company_id, name, city, employees, revenue, opened, opens_at, note, is_active) VALUES
  ('C0000000-0000-4000-8000-000000000001', 'Pobočka Košice', 'Košice', 12, 250000.50, '2015-03-01', '08:00:00', 'Hlavná pobočka na východe', 1),
  ('C0000000-0000-4000-8000-000000000001', 'Pobočka Žilina', 'Žilina', 5, 90000.00, '2019-09-15', '09:30:00', NULL, 1),
  ('C0000000-0000-4000-8000-000000000002', 'Sklad Senec', 'Senec', NULL, NULL, NULL, NULL, NULL, 0);
