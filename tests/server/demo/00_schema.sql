-- Demo database of the test server: the core tables. Later files add the
-- definition tables and their rows; files are loaded in name order.
SET NAMES utf8mb4;

-- Settings the test server reports with the user information.
CREATE TABLE api_settings (
  name VARCHAR(64) NOT NULL PRIMARY KEY,
  value MEDIUMTEXT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_user_division (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  value VARCHAR(100) NOT NULL
) DEFAULT CHARSET=utf8mb4;

-- Users and user groups (is_group = 1). The test server checks Basic
-- credentials against login_name and password (plain text: test data only).
CREATE TABLE crm_user (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  login_name VARCHAR(64) NOT NULL,
  password VARCHAR(64) NOT NULL DEFAULT '',
  full_name VARCHAR(100) NOT NULL DEFAULT '',
  shortcut VARCHAR(10) NOT NULL DEFAULT '',
  email VARCHAR(100) NULL,
  is_admin TINYINT NOT NULL DEFAULT 0,
  is_group TINYINT NOT NULL DEFAULT 0,
  is_active TINYINT NOT NULL DEFAULT 1,
  division_id VARCHAR(36) NULL,
  planning_hour INT NULL,
  workplace_xml MEDIUMTEXT NULL,     -- NULL: the database-wide workplace of api_settings
  calendar_work_days INT NULL,       -- NULL: api_settings.calendar_work_days
  KEY (login_name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_user_groups (
  user_id VARCHAR(36) NOT NULL,
  group_id VARCHAR(36) NOT NULL,
  PRIMARY KEY (user_id, group_id)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_company (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(200) NOT NULL DEFAULT '',
  ico VARCHAR(20) NULL,
  dic VARCHAR(20) NULL,
  ic_dph VARCHAR(20) NULL,
  street VARCHAR(200) NULL,
  city VARCHAR(100) NULL,
  zip VARCHAR(10) NULL,
  country VARCHAR(100) NULL,
  c_work_city VARCHAR(100) NULL,
  phone VARCHAR(50) NULL,
  email VARCHAR(100) NULL,
  web VARCHAR(200) NULL,
  note TEXT NULL,
  turnover DECIMAL(15,2) NULL,
  employees INT NULL,
  is_active TINYINT NOT NULL DEFAULT 1,
  owner_id VARCHAR(36) NULL,
  created_date DATETIME NULL,
  modified_date DATETIME NULL,
  KEY (name)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_contact (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  company_id VARCHAR(36) NULL,
  title VARCHAR(30) NULL,
  name VARCHAR(100) NOT NULL DEFAULT '',
  surname VARCHAR(100) NOT NULL DEFAULT '',
  position VARCHAR(100) NULL,
  email VARCHAR(100) NULL,
  phone VARCHAR(50) NULL,
  mobile VARCHAR(50) NULL,
  city VARCHAR(100) NULL,
  birth_date DATE NULL,
  note TEXT NULL,
  is_active TINYINT NOT NULL DEFAULT 1,
  owner_id VARCHAR(36) NULL,
  created_date DATETIME NULL,
  KEY (company_id),
  KEY (surname)
) DEFAULT CHARSET=utf8mb4;

-- One column of each kind, for paging and type tests: 250 rows, some NULLs.
CREATE TABLE demo_types (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  n_int INT NULL,
  n_big BIGINT NULL,
  n_dec DECIMAL(12,3) NULL,
  n_double DOUBLE NULL,
  d_date DATE NULL,
  d_datetime DATETIME NULL,
  t_text TEXT NULL,
  s_name VARCHAR(100) NULL,
  b_blob BLOB NULL
) DEFAULT CHARSET=utf8mb4;

-- Translations of the interface texts (s = Slovak source, t = translation).
CREATE TABLE crm_lang_text (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  language_id INT NOT NULL,
  s VARCHAR(500) NOT NULL,
  t VARCHAR(500) NOT NULL,
  KEY (language_id)
) DEFAULT CHARSET=utf8mb4;

-- Access rights: actions that a role restricts (a deny list).
CREATE TABLE sys_acl_action (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  record_type_id VARCHAR(100) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_acl_role (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  name VARCHAR(100) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_acl_roles_users (
  role_id VARCHAR(36) NOT NULL,
  user_id VARCHAR(36) NOT NULL,
  PRIMARY KEY (role_id, user_id)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE crm_acl_roles_actions (
  role_id VARCHAR(36) NOT NULL,
  action_id VARCHAR(36) NOT NULL,
  level INT NULL,
  PRIMARY KEY (role_id, action_id)
) DEFAULT CHARSET=utf8mb4;
