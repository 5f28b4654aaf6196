procedure P(a, a: Integer); begin end;
begin x := y; Print(z) end.
