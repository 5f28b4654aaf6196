procedure Q; begin try Print(1) except on E: Exception ; end; Print(E.Message) end;
begin w := 1 end.
