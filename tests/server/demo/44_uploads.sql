-- What the upload and web-publishing endpoints of the test server received:
-- one row per stored file (uploadproductimage, uploaddocs) and one row per
-- publishing request (saveweb).
SET NAMES utf8mb4;

CREATE TABLE test_uploads (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  endpoint VARCHAR(50) NOT NULL,
  folder VARCHAR(500) NULL,
  file_name VARCHAR(500) NOT NULL,
  content_type VARCHAR(200) NULL,
  data LONGBLOB NOT NULL,
  created DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE test_web_publish (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  type VARCHAR(100) NOT NULL,
  record_id VARCHAR(100) NOT NULL,
  created DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
) DEFAULT CHARSET=utf8mb4;
