-- Search existing DALI devices: which of the 64 short addresses hold a device.

masterNr = 0
summe = 0
ANZAHL_KURZADRESSEN = 64
vorhandeneGeraeteTabelle = {}

-- Found devices go to their maximum level, all others stay off.
function VorhandeneGeraeteSuchen()
  SendDali("Off", 0, "b", 0, masterNr, 1)
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    Progress(math.floor(adresse * 100 / 64))
    local status = SendDali("QControlGear", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      vorhandeneGeraeteTabelle[adresse + 1] = 1
      SendDali("RecallMaxLevel", 0, "s", adresse, masterNr, 1)
      DefineBallast(1, masterNr, adresse)
    else
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineBallast(0, masterNr, adresse)
    end
  end
end

VorhandeneGeraeteSuchen()
SendDali("Terminate", 0, "b", 0, masterNr, 1)
