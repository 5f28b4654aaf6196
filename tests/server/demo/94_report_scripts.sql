-- A report whose totals only its template script computes: the active
-- companies grouped by city, the script sums the turnover per city and in
-- all in the data band's OnBeforePrint and writes the group footers and the
-- summary through FormatFloat; a summary line calls a function of the
-- script; large turnovers are set in bold by the script; the two-pass
-- template knows the page count in its page header ("Strana 1 z 9"); the
-- letterhead is left out of the XLS export ("ExportType"). Its template is
-- reports/turnover_by_city.fr3.
SET NAMES utf8mb4;

INSERT INTO sys_print (id, id_name, name, filename, query_data, parameters_data, texts) VALUES
('R9400000-0000-4000-8000-000000000001', 'turnover_by_city', 'Obrat podľa miest (skript šablóny)', 'turnover_by_city',
'<query name="Company">SELECT city, name, turnover
FROM crm_company
WHERE is_active = 1 AND city IS NOT NULL
ORDER BY city, name</query>', '', NULL);
