// The page of `tessarune serve`: one emulated Layout session in the browser.
// The server is the only owner of the session; each pane renders from the
// state it publishes (state.js) and sends the user's actions (net.js). The
// panes are rendered in this order whenever the state changes, each told
// what changed: the editor window after the panel it holds (its size is
// the panel's), and before the Schematic hears that it came or went.
import { renderArrange } from './arrange.js';
import { renderEditorWindow } from './editor_window.js';
import { renderItemEdits } from './item_edits.js';
import { renderItemList } from './item_list.js';
import { startLayout } from './layout.js';
import { renderMasters } from './masters.js';
import { renderPanel } from './panel.js';
import { renderPickerPane } from './picker_pane.js';
import { renderRequester } from './requesters.js';
import { renderSceneBar } from './scene_bar.js';
import { renderSchematic } from './schematic.js';
import { onState, startState } from './state.js';

startLayout();

onState(renderSceneBar);
onState(renderSchematic);
onState(renderArrange);
onState(renderItemList);
onState(renderItemEdits);
onState(renderMasters);
onState(renderPanel);
onState(renderEditorWindow);
onState(renderRequester);
onState(renderPickerPane);

startState();
