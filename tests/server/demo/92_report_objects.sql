-- A report that shows the template objects beyond memos: a gradient
-- banner, a rich text, a bar chart of the twelve companies with the
-- largest turnover, per company a Code 128 of its IČO, a QR code of its
-- e-mail, a check box and its contacts through a flowing sub-report, and a
-- cross-tab of turnover by city and company size on the last page. Its
-- template is reports/company_overview.fr3.
SET NAMES utf8mb4;

INSERT INTO sys_print (id, id_name, name, filename, query_data, parameters_data, texts) VALUES
('R9200000-0000-4000-8000-000000000001', 'company_overview', 'Prehľad firiem (graf, kódy, krížová tabuľka)', 'company_overview',
'<query name="Company">SELECT id, name, SUBSTRING_INDEX(name, " ", 2) AS short_name, city, ico, email, turnover, employees
FROM crm_company
WHERE turnover IS NOT NULL AND is_active = 1
ORDER BY turnover DESC
LIMIT 12</query>
<query name="Contact" master="Company" linkedfields="company_id" masterfields="id">SELECT company_id, name, surname, position, email, is_active
FROM crm_contact
ORDER BY company_id, surname, name</query>
<query name="Sales">SELECT city,
  CASE WHEN employees >= 250 THEN "250 a viac" WHEN employees >= 50 THEN "50 – 249" ELSE "do 49" END AS size,
  turnover
FROM crm_company
WHERE turnover IS NOT NULL AND employees IS NOT NULL</query>', '', NULL);
