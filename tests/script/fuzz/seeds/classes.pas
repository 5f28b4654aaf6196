var l: TStringList; m: TMemoryStream; o: TObject;
procedure Run;
var i: Integer;
begin
  l := TStringList.Create;
  try
    for i := 1 to 100 do l.Add(IntToStr(i * 7 mod 13));
    l.Sort; l.Sorted := True; l.CommaText := 'a,"b c",d';
    l.Values['k'] := 'v'; Print(l.Values['k'] + l.Names[0] + l[0]);
    o := l; if o is TStrings then Print((o as TStrings).Count);
    m := TMemoryStream.Create; l.SaveToStream(m); m.Position := 0; l.LoadFromStream(m); m.Free;
  finally
    l.Free;
  end;
  try l.Add('x') except Print(ExceptionMessage) end;
end;
begin Run end.
