-- Search existing DALI sensors: which of the 64 short addresses hold a
-- sensor, and of which type.

prgSleepTime = 333
masterNr = 0
summe = 0
ANZAHL_KURZADRESSEN = 64
geraeteAufSelberAdresse = 0
daliAdressenTabelle = {}
vorhandeneGeraeteTabelle = {}

-- The sensor's type from memory location 15, at most ten tries; 0 when it
-- never answers.
function GetSensorTyp(adresse)
  for versuch = 1, 10 do
    SendDali("CSetDTR", 15, "b", 0, masterNr, 1)
    SendDali("CSetDTR1", 0, "b", 0, masterNr, 1)
    local status, wert = SendDali("CReadMemLoc", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      AddLogg(100, " - - - - - ---------------- Sensor Typ  " .. wert .. " / " .. status .. " auf addr " .. adresse .. "gefunden")
      return wert
    end
    AddLogg(400, " Sensor Typ Readout retry  " .. wert .. " / " .. status .. " auf addr " .. adresse)
    Sleep(prgSleepTime)
  end
  return 0
end

function VorhandeneGeraeteSuchen()
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    Progress(math.floor(adresse * 100 / 64))
    local status = SendDali("CQBallast", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      vorhandeneGeraeteTabelle[adresse + 1] = 1
      local typ = GetSensorTyp(adresse)
      DefineSensor(1, masterNr, adresse, typ)
    else
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineSensor(0, masterNr, adresse, 0)
    end
  end
end

VorhandeneGeraeteSuchen()
SendDali("CTerminate", 0, "b", 0, masterNr, 1)
