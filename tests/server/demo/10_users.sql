-- Users of the demo database (login / password):
--   admin / admin          Administrátor Systému (administrator)
--   novak / novak          Ján Novák
--   kovacova / kovacova    Mária Kováčová
--   neaktivny / neaktivny  an inactive user: cannot log in
SET NAMES utf8mb4;

INSERT INTO api_settings (name, value) VALUES
  ('company_name', 'Borvik Demo s.r.o.'),
  ('calendar_work_days', '5'),
  ('ftp_server', ''),
  ('ftp_user', ''),
  ('ftp_pass', ''),
  ('app_latest_version', '0'),
  ('app_latest_guid', ''),
  ('workplace_xml', '<settings><decimalPlaces>2</decimalPlaces></settings><workplace><section label="Adresár" icon="\\uf2b9"><grid>company</grid><grid>contact</grid></section><section label="Aktivity" icon="\\uf073"><dashboard/><calendar grid="activity"/></section></workplace>');

INSERT INTO crm_user_division (id, value) VALUES
  ('D0000000-0000-4000-8000-000000000001', 'Obchod'),
  ('D0000000-0000-4000-8000-000000000002', 'Servis');

INSERT INTO crm_user (id, login_name, password, full_name, shortcut, email, is_admin, is_group, is_active, division_id, planning_hour) VALUES
  ('A0000000-0000-4000-8000-000000000001', 'admin', 'admin', 'Administrátor Systému', 'ADM', 'admin@borvik-demo.sk', 1, 0, 1, NULL, 8),
  ('A0000000-0000-4000-8000-000000000002', 'novak', 'novak', 'Ján Novák', 'JN', 'jan.novak@borvik-demo.sk', 0, 0, 1, 'D0000000-0000-4000-8000-000000000001', 8),
  ('A0000000-0000-4000-8000-000000000003', 'kovacova', 'kovacova', 'Mária Kováčová', 'MK', 'maria.kovacova@borvik-demo.sk', 0, 0, 1, 'D0000000-0000-4000-8000-000000000002', 8),
  ('A0000000-0000-4000-8000-000000000004', 'neaktivny', 'neaktivny', 'Peter Neaktívny', 'PN', NULL, 0, 0, 0, NULL, NULL),
  ('A0000000-0000-4000-8000-000000000010', 'obchodnici', '', 'Obchodníci', 'OBCH', NULL, 0, 1, 1, NULL, NULL);

INSERT INTO crm_user_groups (user_id, group_id) VALUES
  ('A0000000-0000-4000-8000-000000000002', 'A0000000-0000-4000-8000-000000000010'),
  ('A0000000-0000-4000-8000-000000000003', 'A0000000-0000-4000-8000-000000000010');
