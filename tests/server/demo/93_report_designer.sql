-- A report for the report designer: its definition names a template that
-- the demo does not ship, so "Upraviť šablónu" starts a new report over its
-- data (companies with their city and turnover, sorted by city), from which
-- a grouped list with totals and page numbers is made with the mouse.
SET NAMES utf8mb4;

INSERT INTO sys_print (id, id_name, name, filename, query_data, parameters_data, texts) VALUES
('R9300000-0000-4000-8000-000000000001', 'company_by_city', 'Firmy podľa miest (nová šablóna)', 'company_by_city',
'<query name="Company">SELECT name, city, turnover FROM crm_company ORDER BY city, name</query>', '', NULL);
