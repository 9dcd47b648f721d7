/**
 * The side panel's mission tabs behind one entry, so the tab switch names
 * each with a single line.
 */
import type { TacticalAuthority } from "../../../base/tactical/authority";
import type { CatalogSource } from "../../catalog/useCatalog";
import { AccountabilityTab } from "./AccountabilityTab";
import { OrdersTab, RoutesTab, WingsTab } from "./ForceTabs";
import { ObjectivesTab } from "./ObjectivesTab";
import type { PanelProps } from "./shared";

export interface MissionTabProps extends PanelProps {
  authority: TacticalAuthority | null;
  catalog?: CatalogSource | null;
  selectedUnitIds: string[];
  selectedRouteId: string | null;
  onSelectRoute(id: string | null): void;
  onWingRoute(wingId: string): void;
}

export function MissionTab({ tab, ...p }: MissionTabProps & { tab: string }) {
  switch (tab) {
    case "objectives":
      return <ObjectivesTab {...p} />;
    case "accountability":
      return <AccountabilityTab {...p} />;
    case "orders":
      return <OrdersTab {...p} />;
    case "wings":
      return <WingsTab {...p} />;
    default:
      return <RoutesTab {...p} />;
  }
}
