// Every request method the server answers, by name. A namespace is one file
// exporting `methods`; add a file here to answer a new one.
import { methods as account } from "./account.mjs";
import { methods as actions } from "./actions.mjs";
import { methods as analytics } from "./analytics.mjs";
import { methods as automation } from "./automation.mjs";
import { methods as call } from "./call.mjs";
import { methods as catalog } from "./catalog.mjs";
import { methods as chat } from "./chat.mjs";
import { methods as debrief } from "./debrief.mjs";
import { methods as dock } from "./dock.mjs";
import { methods as hub } from "./hub.mjs";
import { methods as knowledge } from "./knowledge.mjs";
import { methods as logistics } from "./logistics.mjs";
import { methods as missions } from "./missions.mjs";
import { methods as onboarding } from "./onboarding.mjs";
import { methods as ops } from "./ops.mjs";
import { methods as opsPlan } from "./ops-plan.mjs";
import { methods as packs } from "./packs.mjs";
import { methods as orders } from "./orders.mjs";
import { methods as position } from "./position.mjs";
import { methods as preflight } from "./preflight.mjs";
import { methods as presence } from "./presence.mjs";
import { methods as training } from "./training.mjs";
import { methods as profile } from "./profile.mjs";
import { methods as profiles } from "./profiles.mjs";
import { methods as schedule } from "./schedule.mjs";
import { methods as server } from "./server.mjs";
import { methods as tactical } from "./tactical.mjs";
import { methods as voice } from "./voice.mjs";

export const methods = new Map(
  Object.entries({
    ...server,
    ...chat,
    ...presence,
    ...ops,
    ...opsPlan,
    ...logistics,
    ...schedule,
    ...actions,
    ...position,
    ...voice,
    ...catalog,
    ...profile,
    ...account,
    ...dock,
    ...onboarding,
    ...preflight,
    ...call,
    ...missions,
    ...orders,
    ...hub,
    ...debrief,
    ...knowledge,
    ...training,
    ...analytics,
    ...profiles,
    ...packs,
    ...automation,
    ...tactical,
  }),
);
