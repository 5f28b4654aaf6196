-- The planning calendar: activities of the current and the next week (dates
-- computed from the day the demo is loaded, so the demo always shows a full
-- week), vacations, the server's day calendar, whose calendars each user may
-- see, the activity forms, the delete action and the side grids.
--
--   admin     sees his own week, and may add novak's and kovacova's calendars;
--             his workplace's calendar entry shows the companies side grid.
--   This week (Monday = @mon):
--     Tue  09:00-10:00, 09:30-10:30, 10:00-11:00  three overlapping meetings
--     Wed  13:00-14:00  a cancelled meeting at a company with a place
--     Wed  15:00-15:30  a call (the calendar never shows calls)
--     Wed  is a holiday; Thu 10:00-11:00 was created late (red corner)
--     Thu  21:00 until Friday 23:00 (crosses midnight; shown on Thursday)
--     novak: Tue 14:00-15:30 and a one-day vacation on Thursday;
--     kovacova: Wed 09:00-12:00 and a vacation spanning both weeks
--   Next week: two meetings and a task; Thursday has no row in the day calendar.
SET NAMES utf8mb4;

SET @mon := CURDATE() - INTERVAL WEEKDAY(CURDATE()) DAY;
SET @admin := 'A0000000-0000-4000-8000-000000000001';
SET @novak := 'A0000000-0000-4000-8000-000000000002';
SET @kovacova := 'A0000000-0000-4000-8000-000000000003';

CREATE TABLE IF NOT EXISTS crm_list (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  list_name VARCHAR(100) NOT NULL DEFAULT '',
  value VARCHAR(200) NOT NULL DEFAULT '',
  color VARCHAR(7) NULL,
  icon VARCHAR(100) NULL,
  KEY (list_name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS crm_user_vacation (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  user_id VARCHAR(36) NOT NULL,
  date_from DATE NOT NULL,
  date_to DATE NOT NULL,
  work_days INT NOT NULL DEFAULT 0,
  status_id VARCHAR(36) NOT NULL,
  type_id VARCHAR(36) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_calendar_day (
  dd DATE NOT NULL PRIMARY KEY,
  is_business TINYINT NOT NULL DEFAULT 1
) DEFAULT CHARSET=utf8mb4;

ALTER TABLE crm_activity
  MODIFY type_id VARCHAR(36) NOT NULL DEFAULT 'task',
  ADD COLUMN IF NOT EXISTS start_date DATE NULL,
  ADD COLUMN IF NOT EXISTS end_date DATE NULL,
  ADD COLUMN IF NOT EXISTS start_time TIME NULL,
  ADD COLUMN IF NOT EXISTS end_time TIME NULL,
  ADD COLUMN IF NOT EXISTS body TEXT NULL,
  ADD COLUMN IF NOT EXISTS owner_id VARCHAR(36) NULL,
  ADD COLUMN IF NOT EXISTS status_id VARCHAR(36) NULL,
  ADD COLUMN IF NOT EXISTS place VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS created_date DATETIME NULL,
  ADD COLUMN IF NOT EXISTS created_user_id VARCHAR(36) NULL;

ALTER TABLE sys_acl ADD COLUMN IF NOT EXISTS operation VARCHAR(100) NULL;

INSERT INTO crm_list (id, list_name, value, color, icon) VALUES
  ('activity_type_meeting_id', 'activity_type', 'Stretnutie', NULL, 'xfn-friend'),
  ('activity_type_event_id', 'activity_type', 'Udalosť', NULL, 'flag-blue'),
  ('activity_type_call_id', 'activity_type', 'Telefonát', NULL, 'telephone-handset'),
  ('activity_type_task_id', 'activity_type', 'Úloha', NULL, 'clipboard-task'),
  ('activity_status_planned_id', 'activity_status', 'Plánovaná', '#058DC7', NULL),
  ('activity_status_done_id', 'activity_status', 'Hotová', '#50B432', NULL),
  ('activity_status_canceled_id', 'activity_status', 'Zrušená', '#999999', NULL),
  ('vacation_status_approved_id', 'vacation_status', 'Schválená', '#2E8B57', NULL),
  ('vacation_status_requested_id', 'vacation_status', 'Žiadosť', '#ED7E17', NULL),
  ('vacation_type_holiday_id', 'vacation_type', 'Dovolenka', NULL, NULL),
  ('vacation_type_business_trip_id', 'vacation_type', 'Služobná cesta', NULL, NULL);

INSERT INTO crm_activity (id, type_id, subject, body, company_id, owner_id, created_user_id, status_id, place,
                          start_date, end_date, start_time, end_time, created_date) VALUES
  ('K8700000-0000-4000-8000-000000000001', 'activity_type_meeting_id', 'Porada obchodu', 'Plán na mesiac', NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 1 DAY, @mon + INTERVAL 1 DAY, '09:00', '10:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000002', 'activity_type_meeting_id', 'Ponuka tonerov', 'Nové ceny', 'C0000000-0000-4000-8000-000000000021',
   @admin, @admin, 'activity_status_planned_id', 'Bratislava', @mon + INTERVAL 1 DAY, @mon + INTERVAL 1 DAY, '09:30', '10:30', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000003', 'activity_type_event_id', 'Školenie CRM', 'Zasadačka 2', NULL,
   @admin, @admin, 'activity_status_done_id', NULL, @mon + INTERVAL 1 DAY, @mon + INTERVAL 1 DAY, '10:00', '11:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000004', 'activity_type_meeting_id', 'Zmluva na servis', 'Podpis zmluvy', 'C0000000-0000-4000-8000-000000000022',
   @admin, @admin, 'activity_status_canceled_id', 'Košice', @mon + INTERVAL 2 DAY, @mon + INTERVAL 2 DAY, '13:00', '14:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000005', 'activity_type_call_id', 'Telefonát o faktúre', NULL, 'C0000000-0000-4000-8000-000000000023',
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 2 DAY, @mon + INTERVAL 2 DAY, '15:00', '15:30', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000006', 'activity_type_meeting_id', 'Reklamácia monitora', 'Dohodnuté narýchlo', NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 3 DAY, @mon + INTERVAL 3 DAY, '10:00', '11:00', @mon + INTERVAL 2 DAY + INTERVAL 16 HOUR),
  ('K8700000-0000-4000-8000-000000000007', 'activity_type_event_id', 'Inventúra skladu', 'Cez noc', NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 3 DAY, @mon + INTERVAL 4 DAY, '21:00', '23:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000008', 'activity_type_meeting_id', 'Obhliadka pobočky', NULL, 'C0000000-0000-4000-8000-000000000024',
   @novak, @novak, 'activity_status_planned_id', 'Žilina', @mon + INTERVAL 1 DAY, @mon + INTERVAL 1 DAY, '14:00', '15:30', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000009', 'activity_type_event_id', 'Servisný výjazd', 'Tlačiarne', NULL,
   @kovacova, @kovacova, 'activity_status_planned_id', NULL, @mon + INTERVAL 2 DAY, @mon + INTERVAL 2 DAY, '09:00', '12:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000010', 'activity_type_meeting_id', 'Prezentácia produktov', NULL, 'C0000000-0000-4000-8000-000000000025',
   @admin, @admin, 'activity_status_planned_id', 'Nitra', @mon + INTERVAL 8 DAY, @mon + INTERVAL 8 DAY, '10:00', '12:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000011', 'activity_type_meeting_id', 'Obed s klientom', NULL, NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 10 DAY, @mon + INTERVAL 10 DAY, '12:00', '13:30', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000012', 'activity_type_task_id', 'Pripraviť cenník', 'Na budúci rok', NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, @mon + INTERVAL 9 DAY, @mon + INTERVAL 9 DAY, '08:00', '09:00', @mon - INTERVAL 7 DAY),
  ('K8700000-0000-4000-8000-000000000013', 'activity_type_task_id', 'Skontrolovať pohľadávky', NULL, NULL,
   @admin, @admin, 'activity_status_planned_id', NULL, NULL, NULL, NULL, NULL, @mon - INTERVAL 7 DAY);

INSERT INTO crm_user_vacation (id, user_id, date_from, date_to, work_days, status_id, type_id) VALUES
  ('V8700000-0000-4000-8000-000000000001', @novak, @mon + INTERVAL 3 DAY, @mon + INTERVAL 3 DAY, 1,
   'vacation_status_approved_id', 'vacation_type_holiday_id'),
  ('V8700000-0000-4000-8000-000000000002', @kovacova, @mon - INTERVAL 3 DAY, @mon + INTERVAL 9 DAY, 8,
   'vacation_status_requested_id', 'vacation_type_business_trip_id');

-- Two weeks of the day calendar: Wednesday is a holiday, next Thursday is missing.
INSERT INTO sys_calendar_day (dd, is_business)
SELECT @mon + INTERVAL seq DAY, IF(seq % 7 >= 5 OR seq = 2, 0, 1)
FROM seq_0_to_13 WHERE seq <> 10;

-- Whose calendars a user may add to his own.
INSERT INTO sys_acl (user_id, guid, operation) VALUES
  (@admin, @novak, 'user_assigned_calendar'),
  (@admin, @kovacova, 'user_assigned_calendar'),
  (@novak, @kovacova, 'user_assigned_calendar');

INSERT INTO sys_actions (id, name, script) VALUES
('A8700000-0000-4000-8000-000000000001', 'Activity.Delete',
'begin
  if crm.ID = '''' then Exit;
  if ExecSQL(''DELETE FROM crm_activity WHERE id = "'' + SafeString(crm.ID) + ''"'') <> ''OK'' then
    ShowMessage(''Aktivitu sa nepodarilo vymazať'');
end.');

-- The activity forms; the calendar fills StartDate, EndDate, StartTime and
-- EndTime of a new one.
INSERT INTO sys_forms (id, name, label, record_type, version, form_xml, form_code)
SELECT CONCAT('F8700000-0000-4000-8000-00000000000', n), CONCAT('crm_activity_', kind), label, 'activity', 1,
CONCAT('<form width="50" height="11" table="crm_activity" idfield="id"/>
<page label="', label, '" group="Aktivita" icon="calendar">
  <section label="', label, '" top="0" width="formwidth" height="10" resize="right" labelspace="12">
    <edit name="subject" field="subject" label="Predmet" left="13" top="1" width="34" required="true" isdefault="true" resize="right"/>
    <date name="StartDate" field="start_date" label="Začiatok" left="13" top="2" width="14"/>
    <time name="StartTime" field="start_time" label="o" left="33" top="2" width="10" labelspace="4"/>
    <date name="EndDate" field="end_date" label="Koniec" left="13" top="3" width="14"/>
    <time name="EndTime" field="end_time" label="o" left="33" top="3" width="10" labelspace="4"/>
    <edit name="place" field="place" label="Miesto" left="13" top="4" width="34" resize="right"/>
    <memo name="body" field="body" label="Popis" left="13" top="5" width="34" height="3" resize="right"/>
    <edit name="type_id" field="type_id" default="activity_type_', kind, '_id" visible="false"/>
    <edit name="owner_id" field="owner_id" default="crm_user_id" visible="false"/>
    <edit name="created_user_id" field="created_user_id" default="crm_user_id" visible="false"/>
  </section>
</page>'), NULL
FROM (SELECT 1 AS n, 'meeting' AS kind, 'Stretnutie' AS label UNION ALL SELECT 2, 'event', 'Udalosť'
      UNION ALL SELECT 3, 'call', 'Telefonát' UNION ALL SELECT 4, 'task', 'Úloha') k;

-- Side grids of the calendar: companies (a drop makes a meeting) and tasks
-- (a drop moves the task).
INSERT INTO sys_grids (id, parent_id, type_id, name, icon_id, xml_def, sql_def, XML_filter, order_id) VALUES
  ('G8700000-0000-4000-8000-000000000001', NULL, 'companies', 'Firmy pre kalendár', 'building',
   '<form>crm_company</form><columnset rowid="id"><column field="name" width="240">Názov</column><column field="city" width="130">Mesto</column></columnset><filter field="name"></filter>',
   'SELECT id, name, city FROM crm_company\n[%crm_where%]\nORDER BY name', NULL, 95),
  ('G8700000-0000-4000-8000-000000000002', NULL, 'tasks', 'Úlohy na naplánovanie', 'clipboard-task',
   '<form>crm_activity_task</form><columnset rowid="id"><column field="subject" width="240">Predmet</column><column field="start_date" width="90" type="date">Dátum</column><column field="start_time" width="60">Čas</column></columnset><filter field="subject"></filter>',
   'SELECT id, subject, start_date, start_time FROM crm_activity WHERE type_id = "activity_type_task_id" %crm_where%\nORDER BY start_date, start_time', NULL, 96);

INSERT INTO sys_acl (user_id, guid) VALUES
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G8700000-0000-4000-8000-000000000001'),
  ('26C6BE4D-FCD1-49EB-8216-945341911C9F', 'G8700000-0000-4000-8000-000000000002');

UPDATE crm_user SET workplace_xml = REPLACE(workplace_xml, '<calendar grid="task"/>', '<calendar grid="companies"/>')
WHERE id = @admin;
